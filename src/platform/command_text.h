#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A command a sysop types into a shell by hand, written out for each kind of shell the
// hosts have. PastableCommandLine (process.h) picks this host's; both are here so that
// either can be checked on any host.

namespace veldc::platform {

// Variables set for the command; a name without a value is one the program must not see.
using CommandEnvironment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// For a POSIX shell: NAME='value' ... 'program' 'arg' ..., each word quoted only where
// a shell would read something into it. The variables hold for the command alone;
// those without a value are left out.
std::string PosixCommandLine(const CommandEnvironment& environment,
                             const std::vector<std::string>& argv);

// For cmd.exe: set "NAME=value" && ... "program" "arg" ..., written so that cmd runs
// nothing else and the program's C runtime splits the words back as they are. A word
// cmd would change whatever the quoting ("%" and "!", which it expands, control
// characters) gives instead a "rem" line that says so and lists the words in brackets
// to be typed by hand. The variables stay set in that console, so those without a
// value are removed there (set "NAME=").
std::string CmdCommandLine(const CommandEnvironment& environment,
                           const std::vector<std::string>& argv);

// The words as one command line that the Microsoft C runtime splits back into exactly
// them (what CreateProcess takes): each word quoted where it needs it, the program's
// name always, a quote as \" and the backslashes before a quote doubled.
std::string RuntimeCommandLine(const std::vector<std::string>& argv);

}  // namespace veldc::platform
