#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "poster/fido_address.h"

// Every stored message of one Ezycom area, read through the driver's reading
// operations: for tools and for tests that check what was posted.

namespace veldc::poster {

struct EzycomMessage {
  int32_t number = 0;
  uint32_t textOffset = 0;
  uint32_t textLength = 0;  // as the header says, the closing NUL included
  std::string from, to, subject;
  std::string date;  // "MM-DD-YY"
  std::string time;  // "HH:MM"
  std::string text;  // as stored up to its NUL, each line ended by a return
  FidoAddress orig, dest;
  bool isPrivate = false, isLocal = false, isReceived = false, isDeleted = false;
};

// Reads the area named by an Ezycom location text ("0007/srv/ezy/"). An area whose
// header file does not exist is not created: the result is false, as for one that
// cannot be opened or whose text cannot be read.
bool ReadEzycomArea(std::string_view location, std::vector<EzycomMessage>* messages);

}  // namespace veldc::poster
