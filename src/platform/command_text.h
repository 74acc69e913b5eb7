#pragma once

#include <string>
#include <utility>
#include <vector>

// A command a sysop types into a shell by hand, written out for each kind of shell the
// hosts have. PastableCommandLine (process.h) picks this host's; both are here so that
// either can be checked on any host.

namespace veldc::platform {

using CommandEnvironment = std::vector<std::pair<std::string, std::string>>;

// For a POSIX shell: NAME='value' ... 'program' 'arg' ..., each word quoted only where
// a shell would read something into it.
std::string PosixCommandLine(const CommandEnvironment& environment,
                             const std::vector<std::string>& argv);

// For cmd.exe: set "NAME=value" && ... "program" "arg" ..., written so that cmd runs
// nothing else and the program's C runtime splits the words back as they are. A word
// cmd would change whatever the quoting ("%" and "!", which it expands, control
// characters) gives instead a "rem" line that says so and lists the words in brackets
// to be typed by hand.
std::string CmdCommandLine(const CommandEnvironment& environment,
                           const std::vector<std::string>& argv);

}  // namespace veldc::platform
