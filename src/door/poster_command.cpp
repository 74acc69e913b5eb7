#include "door/poster_command.h"

#include <algorithm>
#include <optional>

#include "door/text_format.h"
#include "platform/environment.h"
#include "shared/caller_text.h"

namespace veldc::door {
namespace {

// A word as a POSIX shell reads it back unchanged: as it stands when it holds only
// characters no shell gives a meaning, else in single quotes.
std::string ShellWord(std::string_view word) {
  const std::string_view plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
  if (!word.empty() && word.find_first_not_of(plain) == std::string_view::npos)
    return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// "X:" of a DOS path somewhere in the word, upper-cased, for each drive it names.
bool NamesDrive(std::string_view word, char drive) {
  for (size_t i = 0; i + 1 < word.size(); ++i)
    if (word[i + 1] == ':' && (word[i] == drive || word[i] == drive - 'A' + 'a')) return true;
  return false;
}

}  // namespace

std::string AddresseeWord(std::string_view name) {
  std::string word = std::string{kSwitchPrefix, 'T'} + shared::WithoutControlCharacters(name);
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

std::string AreaWord(const shared::SetupRecord& setup) {
  const uint16_t type = setup.MessageBaseType;
  const std::string prefix{kSwitchPrefix, 'A'};
  if (type & shared::kBaseJam) return prefix + "J" + setup.JamBasePath;
  if (type & shared::kBaseSquish) return prefix + "S" + setup.JamBasePath;
  if (type & shared::kBaseEzycom)
    return prefix + Format("E%04d%s", setup.MessageAreaNumber, setup.HudsonPath.c_str());
  if (type & shared::kBaseFido) return prefix + "F" + setup.HudsonPath;
  return prefix + Format("H%03d%s", setup.MessageAreaNumber, setup.HudsonPath.c_str());
}

std::string SubjectWord(std::string_view subject) {
  return std::string{kSwitchPrefix, 'S'} + std::string(subject);
}

std::string LoggedCommandLine(const std::vector<std::string>& arguments) {
  std::string line(kPosterLogName);
  for (const std::string& word : arguments) line += " " + word;
  return line;
}

std::string RepostCommandLine(const std::string& poster, const std::string& keptFile,
                              const std::vector<std::string>& switches) {
  std::string line;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string name = std::string("VELDC_DRIVE_") + drive;
    std::optional<std::string> mapped = platform::GetEnv(name);
    if (!mapped) continue;
    bool used = false;
    for (const std::string& word : switches) used = used || NamesDrive(word, drive);
    if (used) line += name + "=" + ShellWord(*mapped) + " ";
  }
  line += ShellWord(poster) + " " + ShellWord(keptFile);
  for (const std::string& word : switches) line += " " + ShellWord(word);
  return line;
}

bool RunPoster(DoorContext& ctx, const std::string& poster,
               const std::vector<std::string>& arguments, const std::function<bool()>& erased,
               const std::function<std::string()>& keep) {
  std::vector<std::string> argv = {poster};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramRun run = ctx.io.RunProgram(argv);
  if (!run.started) ctx.io.Log("Unable to start " + poster);
  const bool posted = run.started && run.exitStatus == 0 && erased();
  const std::string kept = !posted && keep ? keep() : std::string();
  ctx.io.Log(LoggedCommandLine(arguments) + (posted ? ": Successful" : ": Failed"));
  if (!kept.empty() && !arguments.empty()) {
    const std::vector<std::string> switches(arguments.begin() + 1, arguments.end());
    ctx.io.Log("Post it with: " + RepostCommandLine(poster, kept, switches));
  }
  return posted;
}

}  // namespace veldc::door
