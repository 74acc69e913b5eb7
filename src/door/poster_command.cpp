/*
 * Turns a message's addressee, area and subject into the poster's argument words, runs the poster
 * and logs how it went. RunPoster ties this together: it adapts the words and the environment when
 * the sysop chose the program, judges the run by its start, its exit status and the erased text
 * file, and has the message kept when that fails. PosterReason condenses the program's output for
 * the log, and RepostCommandLine builds the command that posts the kept file by hand.
 */
#include "door/poster_command.h"

#include <algorithm>
#include <optional>

#include "door/bbs_programs.h"
#include "door/text_format.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "platform/process.h"
#include "shared/caller_text.h"

namespace veldc::door {
namespace {

// "X:" of a DOS path somewhere in the word, upper-cased, for each drive it names.
bool NamesDrive(std::string_view word, char drive) {
  // The drive comes in upper case and its lower-case form is worked out from it. The whole word is
  // searched because the path follows the switch letters, as in "-AJC:\MAIL".
  for (size_t i = 0; i + 1 < word.size(); ++i)
    if (word[i + 1] == ':' && (word[i] == drive || word[i] == drive - 'A' + 'a')) return true;
  return false;
}

// How a program of the sysop's own that ran ended, for the log.
std::string HowItEnded(const ProgramRun& run) {
  if (run.timedOut) return "ended after its time limit";
  if (run.signal != 0) return Format("ended by signal %d", run.signal);
  return Format("exit status %d", run.exitStatus);
}

}  // namespace

std::string AddresseeWord(std::string_view name) {
  // Braces make a string of two characters here; parentheses would give 45 copies of T, the code
  // of "-" being taken as a count.
  std::string word = std::string{kSwitchPrefix, 'T'} + shared::WithoutControlCharacters(name);
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

std::string AreaWord(const shared::SetupRecord& setup) {
  // The first format bit found set decides, and the H form is left when none is. Area 7 at C:\MSG
  // gives "-AE0007C:\MSG" for Ezycom and "-AH007C:\MSG" in the H form.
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

std::string LoggedCommandLine(const std::vector<std::string>& arguments, std::string_view program) {
  std::string line(program);
  // Nothing is quoted, so a subject with blanks looks like several words: this line is for
  // reading, not for pasting.
  for (const std::string& word : arguments) line += " " + word;
  return line;
}

std::string PosterReason(std::string_view output) {
  constexpr size_t kLongest = 240;
  std::string reason;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    std::string line = shared::WithoutControlCharacters(output.substr(at, end - at));
    at = end + 1;
    // A line of nothing but blanks and bullets is skipped, so " \xFE No such area", an empty line
    // and "Aborted " give "No such area; Aborted".
    const size_t first = line.find_first_not_of(" \xFE");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    reason += (reason.empty() ? "" : "; ") + line;
  }
  // The dots count towards the limit: 300 characters become 237 and "...", 240 in all.
  if (reason.size() > kLongest) reason = reason.substr(0, kLongest - 3) + "...";
  return reason;
}

std::string RepostCommandLine(const std::string& poster, const std::string& keptFile,
                              const std::vector<std::string>& switches,
                              const ProgramOptions::Environment& environment) {
  ProgramOptions::Environment variables = environment;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string name = std::string("VELDC_DRIVE_") + drive;
    std::optional<std::string> mapped = platform::GetEnv(name);
    if (!mapped) continue;
    bool used = false;
    // The poster and the kept file are host paths already, so just the switches can need a drive
    // mapping.
    for (const std::string& word : switches) used = used || NamesDrive(word, drive);
    if (used) variables.emplace_back(name, *mapped);
  }
  std::vector<std::string> argv = {poster, keptFile};
  argv.insert(argv.end(), switches.begin(), switches.end());
  return platform::PastableCommandLine(variables, argv);
}

bool RunPoster(DoorContext& ctx, const std::string& poster,
               const std::vector<std::string>& arguments, bool toSysop,
               const std::function<bool()>& erased, const std::function<std::string()>& keep) {
  const std::optional<std::string> chosen = ChosenPoster();
  std::vector<std::string> words = arguments;
  ProgramOptions options;
  if (chosen) {
    // A program of the sysop's own need not know DOS paths.
    if (!words.empty()) words[0] = platform::AbsoluteHostPath(words[0]);
    options = ProgramEnvironment(ctx, toSysop);
  }
  std::vector<std::string> argv = {poster};
  argv.insert(argv.end(), words.begin(), words.end());
  ProgramRun run = ctx.io.RunProgram(argv, options);
  if (!run.started) ctx.io.Log("Unable to start " + poster);
  // The order matters: erased() is asked after a start and exit status 0, and keep() below runs
  // once the message is known not to be posted.
  const bool posted = run.started && run.exitStatus == 0 && erased();
  const std::string kept = !posted && keep ? keep() : std::string();
  std::string outcome = posted ? ": Successful" : ": Failed";
  if (chosen && !posted && run.started) outcome += " (" + HowItEnded(run) + ")";
  if (!posted) {
    const std::string reason = PosterReason(run.output);
    if (!reason.empty()) outcome += ": " + reason;
  }
  // Named as it is run: the sysop's own program, or vdcimprt as the door found it.
  const std::string ran = chosen ? *chosen : platform::NamePart(poster);
  ctx.io.Log(LoggedCommandLine(words, ran.empty() ? kPosterLogName : std::string_view(ran)) +
             outcome);
  // The first word is the text file, whose place the kept file takes; the test for an empty list
  // protects the step past it.
  if (!kept.empty() && !words.empty()) {
    const std::vector<std::string> switches(words.begin() + 1, words.end());
    // The sysop's program learns the caller from its environment.
    ctx.io.Log("Post it with: " + RepostCommandLine(poster, kept, switches, options.environment));
  }
  return posted;
}

}  // namespace veldc::door
