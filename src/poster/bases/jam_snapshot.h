#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "poster/fido_address.h"

// Every stored message of a JAM base, read through the driver's reading operations,
// with the counters of its header information block: for tools and for tests that
// check what was posted.

namespace veldc::poster {

struct JamMessage {
  int32_t number = 0;
  std::string from, to, subject;
  std::string date;          // "MM-DD-YY"
  std::string time;          // "HH:MM", the hour with a leading blank below 10
  std::string controlLines;  // rebuilt from the subfields, each ended by a return
  std::string text;          // as stored
  FidoAddress orig, dest;
  uint32_t attribute = 0;
  uint32_t msgIdCrc = 0, replyCrc = 0;
};

struct JamSnapshot {
  uint32_t baseNumber = 0;
  uint32_t active = 0;
  uint32_t modCounter = 0;
  int32_t highNumber = 0;
  std::vector<JamMessage> messages;  // the reachable ones, in number order
};

// Reads the base named by a JAM location text (path and base name). A base that does
// not exist is not created: the result is false, as for one that cannot be read whole.
bool ReadJamBase(std::string_view location, JamSnapshot* snapshot);

}  // namespace veldc::poster
