#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "poster/fido_address.h"

// A Squish base read back: every message through the driver's reading operations,
// and a check of the files' structure. For tools and for tests that check what was
// posted.

namespace veldc::poster {

struct SquishMessage {
  int32_t number = 0;  // unique id
  int32_t place = 0;   // in the index, from 1
  uint32_t offset = 0;
  std::string from, to, subject;
  std::string date;  // "MM-DD-YY"
  std::string time;  // "HH:MM:SS"
  std::string text;  // up to its NUL
  FidoAddress orig, dest;
  bool isPrivate = false, isLocal = false, isReceived = false, isEcho = false;
};

// Reads the base at the location (path and base name); false when it does not open
// or a message cannot be read.
bool ReadSquishBase(std::string_view location, std::vector<SquishMessage>* messages);

// Checks the files as they are: the chain walked forward and backward, the index in
// chain order with rising numbers and the receivers' hashes, the counters, the free
// chain, and no two frames sharing bytes. Empty when all agree, else what does not.
std::string CheckSquishBase(std::string_view location);

}  // namespace veldc::poster
