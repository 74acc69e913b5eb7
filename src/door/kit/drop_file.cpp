#include "door/kit/drop_file.h"

#include <algorithm>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file_identity.h"
#include "platform/path.h"
#include "shared/caller_text.h"

namespace veldc::kit {
namespace {

using platform::ResolvePath;

// The host path of a file of the directory, its name matched ignoring case; empty when
// there is none (or two names differ only in case, *note then says so).
std::string FindInDir(std::string_view dir, std::string_view name, std::string* note) {
  // Tries the exact name first and searches ignoring case only when that fails. A directory or
  // other non-regular file under the name counts as not found.
  std::string dosPath = platform::WithTrailingSeparator(dir) + std::string(name);
  // The BBS writes its drop files under these names: one look when it did.
  platform::FileIdentity asWritten = platform::IdentityAsWritten(dosPath);
  if (asWritten.exists) return asWritten.regular ? platform::PathAsWritten(dosPath).path : "";
  platform::ResolvedPath r = ResolvePath(dosPath, asWritten.missing);
  if (r.error != 0) {
    // The first message is kept, so a later lookup does not replace it.
    if (!r.message.empty() && note->empty()) *note = r.message;
    return {};
  }
  return r.exists && platform::IdentityAsWritten(r.path).regular ? r.path : std::string();
}

// DORINFO1.DEF, else the newest DORINFOx.DEF; *node from its name.
std::string FindDorinfo(std::string_view dir, int* node, std::string* note) {
  // DORINFO1.DEF wins even over a newer file of another node.
  std::string one = FindInDir(dir, "DORINFO1.DEF", note);
  if (!one.empty()) {
    *node = 1;
    return one;
  }
  std::vector<platform::DirEntry> found;
  platform::FindFiles(platform::WithTrailingSeparator(dir) + "DORINFO?.DEF", 0, &found);
  const platform::DirEntry* best = nullptr;
  for (const platform::DirEntry& e : found) {
    // Index 7 is the character after "DORINFO"; names whose character there stands for no node are
    // skipped.
    if (DorinfoNode(e.name[7]) == 0) continue;
    // On equal times the entry found first stays.
    if (best == nullptr || e.dosDateTime > best->dosDateTime) best = &e;
  }
  if (best == nullptr) return {};
  *node = DorinfoNode(best->name[7]);
  return ResolvePath(platform::WithTrailingSeparator(dir) + best->name).path;
}

// The text is parsed even after a failed read, so callers must check *ok before using it.
TextDropFile ReadText(const std::string& path, bool* ok, const RetryNote& onRetry) {
  std::string bytes;
  *ok = ReadWholeFile(path, &bytes, onRetry) == 0;
  return TextDropFile::Parse(bytes);
}

// Reads the DORINFO file and, when there is one, the EXITINFO.BBS beside it. False lets
// ReadDropFile go on to the other formats; the control is still unchanged then, as ParseDorinfo
// checks the length before it sets a field.
bool ReadDorinfoKinds(std::string_view dir, KitControl* c, DropSource* s, std::string* note,
                      const RetryNote& onRetry) {
  int node = 1;
  std::string dorinfo = FindDorinfo(dir, &node, note);
  if (dorinfo.empty()) return false;
  bool ok = false;
  TextDropFile text = ReadText(dorinfo, &ok, onRetry);
  if (!ok) {
    *note = "cannot read " + dorinfo;
    return false;
  }
  std::string exitInfo = FindInDir(dir, "EXITINFO.BBS", note);
  std::string image;
  DropFileKind kind = DropFileKind::kDorinfo;
  // An EXITINFO.BBS that is missing, unreadable or too small is no error: the kind stays kDorinfo
  // and the DORINFO file must then be complete by itself.
  if (!exitInfo.empty() && ReadWholeFile(exitInfo, &image, onRetry) == 0)
    kind = ExitInfoKindForSize(static_cast<int64_t>(image.size()));
  DorinfoGaps gaps;
  if (!ParseDorinfo(text, node, kind != DropFileKind::kDorinfo, c, &gaps)) {
    *note = dorinfo + " has only " + std::to_string(text.LineCount()) + " lines";
    return false;
  }
  s->kind = kind;
  if (kind == DropFileKind::kDorinfo) {
    s->path = dorinfo;
    return true;
  }
  std::vector<uint8_t> bytes(image.begin(), image.end());
  // Has to follow ParseDorinfo, which fills in the gaps this call relies on.
  ParseExitInfo(bytes, kind, gaps, c);
  s->path = exitInfo;
  s->dorinfoPath = dorinfo;
  return true;
}

// What the BBS wrote about the caller is text for messages, logs and screens: none of
// its control characters survive (the name lost them in its one form already).
void LeaveOutControlCharacters(KitControl* c) {
  for (std::string* text : {&c->CallerLocation, &c->CallerHandle, &c->DataPhone, &c->VoicePhone,
                            &c->FirstCallDate, &c->BirthDate, &c->SubscriptionDate, &c->BbsName})
    *text = shared::WithoutControlCharacters(*text);
}

bool IsBinaryKind(DropFileKind kind) {
  return kind == DropFileKind::kExitInfoS || kind == DropFileKind::kExitInfoQ ||
         kind == DropFileKind::kExitInfoR1 || kind == DropFileKind::kExitInfoR2;
}

// The file's bytes with the write-back fields of `c` in them.
std::string Patched(DropFileKind kind, const std::string& bytes, const KitControl& c) {
  if (IsBinaryKind(kind)) {
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    PatchExitInfo(kind, c, &image);
    return std::string(image.begin(), image.end());
  }
  TextDropFile f = TextDropFile::Parse(bytes);
  if (!PatchTextDropFile(kind, c, &f)) return bytes;
  return f.Bytes();
}

// Which of the fields that changed since `before` reach the file: each is written
// alone over the file as it was, and it counts when bytes differ from what writing
// `before` gives. A field the form lacks, a line a short file lacks or a value the
// field cannot hold (the same bytes either way) does not.
unsigned FieldsThatChangeTheFile(DropFileKind kind, const std::string& bytes, const KitControl& c,
                                 const WriteBackFields& before) {
  const WriteBackFields after = WriteBackFieldsOf(c);
  KitControl probe = c;
  PutWriteBackFields(before, &probe);
  const std::string baseline = Patched(kind, bytes, probe);
  unsigned carried = 0;
  for (unsigned field = 1; field <= kEveryWriteBackField; field <<= 1) {
    PutWriteBackFields(WithFields(before, after, field), &probe);
    if (Patched(kind, bytes, probe) != baseline) carried |= field;
  }
  return carried;
}

// One row of the search table in ReadDropFile: the file name, its reader, and the kind to record
// on success.
struct TextFormat {
  const char* name;
  bool (*parse)(const TextDropFile&, KitControl*);
  DropFileKind kind;
};

}  // namespace

bool ReadDropFile(std::string_view dir, KitControl* c, DropSource* s, std::string* error,
                  const RetryNote& onRetry) {
  std::string where = dir.empty() ? platform::CurrentDirectory() : std::string(dir);
  std::string note;
  bool found = ReadDorinfoKinds(where, c, s, &note, onRetry);

  static constexpr TextFormat kFormats[] = {
      {"CHAIN.TXT", ParseChainTxt, DropFileKind::kChainTxt},
      {"SFDOORS.DAT", ParseSfDoors, DropFileKind::kSfDoors},
      {"DOOR.SYS", ParseDoorSys, DropFileKind::kDoorSysShort},
      {"CALLINFO.BBS", ParseCallInfo, DropFileKind::kCallInfo},
      {"DOOR32.SYS", ParseDoor32, DropFileKind::kDoor32},
  };
  for (const TextFormat& f : kFormats) {
    if (found) break;
    std::string path = FindInDir(where, f.name, &note);
    if (path.empty()) continue;
    bool ok = false;
    TextDropFile text = ReadText(path, &ok, onRetry);
    if (!ok) {
      note = "cannot read " + path;
      continue;
    }
    if (!f.parse(text, c)) {
      note = path + " has only " + std::to_string(text.LineCount()) + " lines";
      continue;
    }
    s->kind = f.kind;
    if (f.kind == DropFileKind::kDoorSysShort) {
      DoorSysForm form = ClassifyDoorSys(text);
      s->kind = form == DoorSysForm::kLong      ? DropFileKind::kDoorSysLong
                : form == DoorSysForm::kWildcat ? DropFileKind::kDoorSysWildcat
                                                : DropFileKind::kDoorSysShort;
    }
    s->path = path;
    found = true;
  }
  if (!found) {
    *error =
        "No usable drop file (DORINFO1.DEF, DORINFOx.DEF, CHAIN.TXT, SFDOORS.DAT, DOOR.SYS, "
        "CALLINFO.BBS or DOOR32.SYS) found in " +
        where;
    if (!note.empty()) *error += ": " + note;
    return false;
  }
  LeaveOutControlCharacters(c);

  // Only DOOR32.SYS says where the connection is, also beside another drop file.
  std::string door32 =
      s->kind == DropFileKind::kDoor32 ? s->path : FindInDir(where, "DOOR32.SYS", &note);
  if (!door32.empty()) {
    bool ok = false;
    TextDropFile text = ReadText(door32, &ok, onRetry);
    if (ok && text.LineCount() >= 2) {
      s->hasLine = true;
      s->line = Door32LineOf(text);
    }
  }
  return true;
}

WriteBackResult WriteBackDropFile(const DropSource& s, const KitControl& c,
                                  const RetryNote& onRetry, const WriteBackFields* before) {
  WriteBackResult result;
  result.carried = FieldsCarriedBy(s.kind);
  const bool binary = IsBinaryKind(s.kind);
  bool text = s.kind == DropFileKind::kDoorSysLong || s.kind == DropFileKind::kDoorSysWildcat ||
              s.kind == DropFileKind::kChainTxt || s.kind == DropFileKind::kSfDoors;
  if (!binary && !text) return result;

  auto fail = [&](const char* what, int code) {
    result.ok = false;
    result.message =
        std::string("cannot ") + what + " " + s.path + " (" + platform::DosErrorText(code) + ")";
    return result;
  };
  platform::File file;
  int rc = OpenWithRetries(&file, s.path,
                           {platform::Access::kReadWrite, platform::Share::kDenyWrite}, onRetry);
  if (rc != 0) return fail("open", rc);
  std::string bytes;
  for (;;) {
    char buffer[8192];
    size_t got = 0;
    rc = file.Read(buffer, sizeof buffer, &got);
    if (rc != 0) return fail("read", rc);
    if (got == 0) break;
    bytes.append(buffer, got);
  }

  if (before != nullptr) result.carried = FieldsThatChangeTheFile(s.kind, bytes, c, *before);
  const std::string patched = Patched(s.kind, bytes, c);

  if (patched == bytes) return result;
  // The new bytes go into a file of their own, synced, and then take the drop file's
  // name in one step: a door killed at any moment leaves the old file or the new one,
  // never a mix (the BBS reads it back however the door ended).
  const std::string temporary = platform::DirectoryPart(s.path) + std::string(kWriteBackTemporary);
  platform::File out;
  rc = out.Open(temporary,
                {platform::Access::kWrite, platform::Share::kDenyAll, platform::Create::kTruncate});
  if (rc != 0) return fail("create", rc);
  rc = out.Write(patched.data(), patched.size());
  if (rc == 0) rc = out.Commit();
  if (rc == 0) rc = out.Close();
  // Once the new file has the name the BBS reads it, even when the directory could
  // not be synced after.
  if (rc == 0) {
    const platform::Replacement replaced = platform::ReplaceHeldFile(temporary, s.path, &file);
    if (!replaced.replaced) rc = replaced.error != 0 ? replaced.error : platform::kDosWriteFault;
  }
  if (rc != 0) {
    out.Close();
    platform::RemoveFile(temporary);
    return fail("write", rc);
  }
  result.changed = true;
  if ((rc = file.Close()) != 0) return fail("close", rc);
  return result;
}

// There is no default case, so a compiler can warn when a new kind has no name; the return at the
// end serves values outside the enum.
const char* DropFileKindName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kLocal:
      return "none (local)";
    case DropFileKind::kDorinfo:
      return "DORINFO";
    case DropFileKind::kExitInfoS:
      return "DORINFO with EXITINFO.BBS (short form)";
    case DropFileKind::kExitInfoQ:
      return "DORINFO with EXITINFO.BBS (QuickBBS form)";
    case DropFileKind::kExitInfoR1:
      return "DORINFO with EXITINFO.BBS (RemoteAccess 1.x form)";
    case DropFileKind::kExitInfoR2:
      return "DORINFO with EXITINFO.BBS (RemoteAccess 2.x form)";
    case DropFileKind::kDoorSysShort:
      return "DOOR.SYS (short)";
    case DropFileKind::kDoorSysLong:
      return "DOOR.SYS (long)";
    case DropFileKind::kDoorSysWildcat:
      return "DOOR.SYS (Wildcat style)";
    case DropFileKind::kChainTxt:
      return "CHAIN.TXT";
    case DropFileKind::kSfDoors:
      return "SFDOORS.DAT";
    case DropFileKind::kCallInfo:
      return "CALLINFO.BBS";
    case DropFileKind::kDoor32:
      return "DOOR32.SYS";
  }
  return "unknown";
}

}  // namespace veldc::kit
