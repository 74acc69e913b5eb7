#include "door/notifications.h"

#include "door/bbs_programs.h"
#include "door/message_template.h"
#include "door/poster_command.h"
#include "door/text_format.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/path.h"
#include "platform/process.h"

namespace veldc::door {
namespace {

struct Notice {
  const char* templateName;
  const char* consoleLine;
  std::string addressee;
  const char* subject;
  std::string (*builtIn)(const kit::KitControl&);
};

Notice NoticeFor(const DoorContext& ctx, Recipient recipient) {
  if (recipient == Recipient::kSysop)
    return {"SYSOP.MSG", "\n\r \xFE Send Message to the sysop", ctx.setup.SysopName,
            "Access_Upgraded", BuiltInSysopText};
  return {"UPGRADED.MSG", "\n\r \xFE Send Message to the user", ctx.control.CallerName,
          "Your_Access", BuiltInCallerText};
}

// The whole template; false when it cannot be opened or read.
bool ReadTemplate(const DoorContext& ctx, const std::string& path, std::string* bytes) {
  platform::File file;
  if (ctx.opener.Open(path, {platform::Access::kRead, platform::Share::kDenyWrite}, &file) != 0)
    return false;
  bytes->clear();
  char buffer[4096];
  for (;;) {
    size_t got = 0;
    if (file.Read(buffer, sizeof buffer, &got) != 0) return false;
    if (got == 0) return true;
    bytes->append(buffer, got);
  }
}

// Creates (or empties) the text file and writes the text; 0 or the DOS code. The file
// stays open, held against every other writer until its message is posted: a door on
// another node that reports the same node number waits instead of writing over it. A
// file that could not be written whole is removed, so that no torn text is posted.
int WriteTextFile(const DoorContext& ctx, const std::string& path, const std::string& text,
                  platform::File* file) {
  int rc = OpenStillNamed(
      ctx.opener, path,
      {platform::Access::kWrite, platform::Share::kDenyWrite, platform::Create::kTruncate}, file);
  if (rc != 0) return rc;
  rc = file->Write(text.data(), text.size());
  if (rc != 0) {
    platform::RemoveFile(path);
    file->Close();
  }
  return rc;
}

// A message the poster could not save is moved out of the way of this node's next
// message, under the first free name UNPOSTED.001, UNPOSTED.002, ..., so that the sysop
// can post it later with the command line the log shows. A rename never replaces a
// file, so two nodes can never pick the same name. Returns the file that holds the
// message now (empty when it is gone) and the log line that says so.
std::string KeepUnposted(const DoorContext& ctx, const platform::File& file,
                         const std::string& path, std::string* note) {
  if (!platform::NamesOpenFile(file, path)) return {};
  for (int n = 1; n <= 999; ++n) {
    const std::string name = Format("UNPOSTED.%03d", n);
    const std::string kept = DoorFile(ctx, name);
    int rc = platform::RenameFile(path, kept);
    if (rc == 0) {
      *note = "Message kept in " + name;
      return platform::AbsoluteHostPath(kept);
    }
    if (rc != platform::kDosFileExists) break;
  }
  *note = "Message left in " + platform::NamePart(path);
  return platform::AbsoluteHostPath(path);
}

}  // namespace

std::string FindPoster(std::string_view doorDir) {
  // The sysop's own program is run as named; one that cannot be started keeps the
  // message as any failed post does.
  if (std::optional<std::string> chosen = ChosenPoster()) return *chosen;
  const std::vector<std::string> dirs = {doorDir.empty() ? std::string(".") : std::string(doorDir)};
  for (const char* name : {"vdcimprt", "VDCIMPRT.EXE"}) {
    std::string found = platform::FindProgram(name, dirs);
    if (!found.empty()) return found;
  }
  return {};
}

std::string PosterOrLog(DoorContext& ctx) {
  std::string poster = FindPoster(ctx.filesDir);
  if (poster.empty()) ctx.io.Log("Unable to located vdcimprt");
  return poster;
}

std::string MessageTextFileName(uint16_t node) {
  return Format("VELDCHIT.%03u", static_cast<unsigned>(node));
}

void Notify(DoorContext& ctx, const std::string& poster, Recipient recipient) {
  const Notice notice = NoticeFor(ctx, recipient);
  std::string text;
  if (ReadTemplate(ctx, DoorFile(ctx, notice.templateName), &text)) {
    text = ExpandTemplate(text, ctx.control);
  } else {
    ctx.io.Log(Format("%s not found, use default message", notice.templateName));
    text = notice.builtIn(ctx.control);
  }

  const std::string name = MessageTextFileName(ctx.control.NodeNumber);
  const std::string path = DoorFile(ctx, name);
  const std::vector<std::string> arguments = {path, AddresseeWord(notice.addressee),
                                              AreaWord(ctx.setup), SubjectWord(notice.subject)};
  platform::File file;
  if (int rc = WriteTextFile(ctx, path, text, &file); rc != 0) {
    ctx.io.Log(Format("Unable to write the message text file %s (%s)", name.c_str(),
                      platform::DosErrorText(rc)));
    ctx.io.Log(LoggedCommandLine(arguments) + ": Failed");
    return;
  }
  ctx.io.LocalPrint(notice.consoleLine);
  std::string keptNote;
  RunPoster(
      ctx, poster, arguments, recipient == Recipient::kSysop,
      [&] { return !platform::NamesOpenFile(file, path); },
      [&] { return KeepUnposted(ctx, file, path, &keptNote); });
  if (!keptNote.empty()) ctx.io.Log(keptNote);
}

void NotifyAfterPurchase(DoorContext& ctx, const std::string& poster) {
  Notify(ctx, poster, Recipient::kSysop);
  Notify(ctx, poster, Recipient::kCaller);
}

}  // namespace veldc::door
