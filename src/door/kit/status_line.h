#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/kit/kit.h"

// The one-line status bar of the local screen, in the style of the BBS the caller
// came from.

namespace veldc::kit {

enum class Personality { kDefault, kRemoteAccess, kPcBoard, kWildcat };

// "RemoteAccess", "PCBoard", "Wildcat", "Default" (ignoring case); others: Default.
Personality PersonalityNamed(std::string_view name);

struct StatusText {
  std::string text;  // exactly `width` characters
  uint8_t attribute = 0x70;
};

// The status line for the caller, node and time left.
StatusText FormatStatusLine(Personality p, const KitControl& c, int width);

}  // namespace veldc::kit
