#pragma once

#include <optional>
#include <string>
#include <vector>

// The door's command line: -LOCAL, -S<drop file directory>, -D<door directory>, and
// -UTF8 for a caller's line that speaks UTF-8 instead of code page 437.
// On the host only "-" starts a switch ("/" starts an absolute path).

namespace veldc::door {

struct CommandLine {
  bool local = false;
  bool utf8 = false;
  std::optional<std::string> dropPath;  // as given, at most 59 characters
  std::optional<std::string> doorDir;   // as given
  // The first switch the door does not know, as typed: the door refuses to start
  // rather than guess.
  std::optional<std::string> unknown;
};

// Arguments after the program name. Each is cut to 65 characters; switches are
// matched in any case, their paths keep theirs. Words that are not switches are ignored, except the
// directory that follows a bare -S or -D ("-d c:\bbs\door"). Any other switch is `unknown`.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace veldc::door
