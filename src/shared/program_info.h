#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --help, -? and --version for every program of the suite: the text goes to standard
// output and the program ends with status 0 before it touches a file, so that a sysop
// can ask any program what it is without a drop file, an import or a log.

namespace veldc::shared {

// The suite's version as the build sets it ("1.20").
std::string_view SuiteVersion();

struct ProgramInfo {
  std::string_view name;     // the program's host name, "vdcimprt"
  std::string_view summary;  // one line saying what it does
  std::string_view usage;    // synopsis, switches, environment, exit statuses; ends with "\n"
};

// The text the arguments (the program name not included) ask for: the usage for
// "--help" or "-?", the version line for "--version"; the first such word wins.
// Nothing when none of them is there.
std::optional<std::string> InfoText(const std::vector<std::string>& args, const ProgramInfo& info);

// The two lines a program answers a switch it does not know with: the first names the
// switch, the second points to --help. The program then ends with status 1 before it
// reads, writes or deletes any file.
std::string UnknownSwitchText(const ProgramInfo& info, std::string_view word);
// UnknownSwitchText written to standard error; returns the status 1.
int RefuseSwitch(const ProgramInfo& info, std::string_view word);
// The hint line alone ("Try 'vdcimprt --help' for the usage.").
std::string UsageHint(const ProgramInfo& info);

// InfoText over main's arguments, written to standard output. True when it answered,
// and the program then returns 0 at once.
bool AnswerInfoRequest(int argc, char** argv, const ProgramInfo& info);

}  // namespace veldc::shared
