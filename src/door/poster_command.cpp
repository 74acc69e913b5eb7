#include "door/poster_command.h"

#include <algorithm>

#include "door/text_format.h"

namespace veldc::door {

std::string AddresseeWord(std::string_view name) {
  std::string word = std::string{kSwitchPrefix, 'T'} + std::string(name);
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

bool RunPoster(DoorContext& ctx, const std::string& poster,
               const std::vector<std::string>& arguments, const std::function<bool()>& erased) {
  std::vector<std::string> argv = {poster};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramRun run = ctx.io.RunProgram(argv);
  if (!run.started) ctx.io.Log("Unable to start " + poster);
  const bool posted = run.started && run.exitStatus == 0 && erased();
  ctx.io.Log(LoggedCommandLine(arguments) + (posted ? ": Successful" : ": Failed"));
  return posted;
}

}  // namespace veldc::door
