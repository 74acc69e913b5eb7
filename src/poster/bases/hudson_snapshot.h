#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "poster/fido_address.h"

// Every stored message of one Hudson board, read through the driver's reading
// operations: for tools and for tests that check what was posted.

namespace veldc::poster {

struct HudsonMessage {
  int32_t number = 0;
  int32_t position = 0;  // header record number
  uint16_t board = 0;
  std::string from, to, subject;
  std::string date;  // "MM-DD-YY"
  std::string time;  // "HH:MM"
  std::string text;  // as stored, each line ended by a return
  FidoAddress orig, dest;
  bool isPrivate = false, isLocal = false, isReceived = false, isEcho = false;
};

// Reads the board of the base named by a Hudson location text ("005/srv/msgbase/").
// A base that does not exist is not created: the result is false, as for one that
// cannot be opened.
bool ReadHudsonBoard(std::string_view location, std::vector<HudsonMessage>* messages);

}  // namespace veldc::poster
