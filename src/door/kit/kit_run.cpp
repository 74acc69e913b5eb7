#include <cctype>

#include "door/kit/kit_state.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace veldc::kit {
namespace {

bool HasSeparator(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos;
}

// The program as named, else without a DOS extension (VDCIMPRT.EXE is vdcimprt on this
// host), in the current directory first and then on PATH.
std::string Locate(const std::string& name) {
  std::vector<std::string> here = {platform::CurrentDirectory()};
  std::string found = platform::FindProgram(name, here);
  if (!found.empty() || HasSeparator(name)) return found;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (ext != "EXE" && ext != "COM" && ext != "BAT") return {};
  return platform::FindProgram(name.substr(0, dot), here);
}

}  // namespace

CommandResult KitRunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  EnsureStarted();
  KitState& s = State();
  CommandResult result;
  if (argv.empty() || argv[0].empty()) return result;
  std::string program = Locate(argv[0]);
  if (program.empty()) {
    DebugLog("Program " + argv[0] + " not found");
    return result;
  }
  std::vector<std::string> args = argv;
  args[0] = program;

  platform::ChildIo io;
  io.inputFromNull = true;
  io.errorsWithOutput = true;
  // The door reads what the child says (a poster's reason for a failure goes into the
  // log) and shows it on the console itself, in the console's own charset: the child
  // writes code page 437, as the door's texts are.
  io.capture = true;
  io.environment = {{"VELDC_CHARSET", std::string("CP437")}};
  for (const auto& change : options.environment) io.environment.push_back(change);
  // A hang-up the BBS sends to the door's whole group must not cut the poster's save
  // in half: the door waits for it and ends the call afterwards.
  io.ownProcessGroup = true;
  io.timeLimitMs = options.timeLimitMs;
  if (s.console.Fd() >= 0) {
    io.output = platform::ChildOutput::kDescriptor;
    io.descriptor = s.console.Fd();
  } else {
    io.output = platform::ChildOutput::kNull;
  }
  // The child's output follows what the door showed before it.
  FlushOutput();
  // A child writing on the local terminal expects it as it found it.
  platform::SuspendRawMode();
  platform::ChildResult r = platform::RunProgram(args, io);
  platform::ResumeRawMode();
  // The caller was waiting for the door, not idle.
  s.time.KeyPressed(platform::MonotonicMs());
  result.started = r.error == 0;
  result.exitStatus = r.error == 0 ? r.exitStatus : -1;
  result.signal = r.signal;
  result.timedOut = r.timedOut;
  result.output = r.output;
  if (!r.output.empty() && s.console.Fd() >= 0) {
    // Plain text: a backquote would start a colour description, a bare LF leave the
    // cursor where the line ended.
    std::string shown;
    for (char c : r.output) {
      if (c == '\r') continue;
      if (c == '\n')
        shown += "\n\r";
      else
        shown += c == '`' ? '\'' : c;
    }
    s.console.Show(shown);
  }
  return result;
}

CommandResult KitRunCommand(std::string_view commandLine) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < commandLine.size()) {
    while (at < commandLine.size() && (commandLine[at] == ' ' || commandLine[at] == '\t')) ++at;
    size_t end = at;
    while (end < commandLine.size() && commandLine[end] != ' ' && commandLine[end] != '\t') ++end;
    if (end > at) words.emplace_back(commandLine.substr(at, end - at));
    at = end;
  }
  return KitRunProgram(words);
}

}  // namespace veldc::kit
