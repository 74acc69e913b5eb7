#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "poster/message_area.h"

// vdcread's run: the command line, opening the area without creating it, and what
// to show.

namespace veldc::lister {

inline constexpr int kExitShown = 0;
inline constexpr int kExitUsage = 1;      // the command line asks for nothing sensible
inline constexpr int kExitNoBase = 2;     // no such base, or it cannot be opened
inline constexpr int kExitNoMessage = 3;  // a message asked for is not there

// Runs over the arguments (the program name not included): "-A<letter><location>"
// names the area as vdcimprt takes it; then a list of the messages, or each message
// whose number is given, or every message in full with "--all"; "--raw" shows header
// fields and texts with their control characters as stored. The base is opened
// read-only and never repaired: damage the driver finds is reported on `err` after
// what could be read. Output on `out`, problems on `err`. Returns the exit status.
int RunLister(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What a command line asks for.
struct ListRequest {
  std::string areaText;          // letter and location
  std::vector<int32_t> numbers;  // the messages to show; none: the list
  bool all = false;              // every message in full
  bool raw = false;              // header fields and text as stored
};

// The part of RunLister after the driver is made: asks it for read-only, opens the
// area, shows what the request asks for, reports what the driver found damaged and
// closes the area again.
int ListArea(poster::MessageArea& area, const ListRequest& request, std::ostream& out,
             std::ostream& err);

}  // namespace veldc::lister
