#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// vdcread's run: the command line, opening the area without creating it, and what
// to show.

namespace veldc::lister {

inline constexpr int kExitShown = 0;
inline constexpr int kExitUsage = 1;      // the command line asks for nothing sensible
inline constexpr int kExitNoBase = 2;     // no such base, or it cannot be opened
inline constexpr int kExitNoMessage = 3;  // a message asked for is not there

// Runs over the arguments (the program name not included): "-A<letter><location>"
// names the area as vdcimprt takes it; then a list of the messages, or each message
// whose number is given, or every message in full with "--all". Output on `out`,
// problems on `err`. Returns the exit status.
int RunLister(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace veldc::lister
