/*
 * Builds the bar as one fixed-width string plus a colour attribute. FormatStatusLine picks a
 * layout by personality, prints the numeric half into a local buffer and passes both halves to
 * Fit, which right-aligns the numbers and lets the caller's text absorb any shortage of room.
 * Nothing is kept between calls.
 */
#include "door/kit/status_line.h"

#include <cctype>
#include <cstdio>

#include "shared/ascii.h"

namespace veldc::kit {
namespace {

bool Same(std::string_view a, std::string_view b) {
  return shared::EqualsIgnoringCase(a, b);
}

// Left text, right text, padded (or the left one cut) to the width.
std::string Fit(std::string left, const std::string& right, int width) {
  // Raising widths below 1 to 1 keeps the cast from turning a negative number into a huge length.
  size_t w = static_cast<size_t>(width < 1 ? 1 : width);
  if (right.size() >= w) return right.substr(0, w);
  size_t room = w - right.size();
  // With width 40 and a right text of 25, room is 15: a longer left text is cut to 15 and a
  // shorter one is padded to it.
  if (left.size() > room) left.resize(room);
  return left + std::string(room - left.size(), ' ') + right;
}

}  // namespace

Personality PersonalityNamed(std::string_view name) {
  if (Same(name, "RemoteAccess")) return Personality::kRemoteAccess;
  if (Same(name, "PCBoard")) return Personality::kPcBoard;
  if (Same(name, "Wildcat")) return Personality::kWildcat;
  return Personality::kDefault;
}

StatusText FormatStatusLine(Personality p, const KitControl& c, int width) {
  // Holds numbers and fixed words; names of unbounded length go into `left` instead.
  char right[96];
  std::string left;
  StatusText s;
  switch (p) {
    case Personality::kRemoteAccess:
      left = " " + c.CallerName + " of " + c.CallerLocation;
      std::snprintf(right, sizeof right, "Level %u  Node %u  Time %d ", c.SecurityLevel,
                    c.NodeNumber, c.MinutesLeft);
      // High digit is the background, low digit the foreground: 0x1F is bright white on blue.
      s.attribute = 0x1F;
      break;
    case Personality::kPcBoard:
      left = " (" + std::to_string(c.NodeNumber) + ") " + c.CallerName + " - " + c.CallerLocation;
      std::snprintf(right, sizeof right, "Sec(%u)  Time Left(%d) ", c.SecurityLevel, c.MinutesLeft);
      s.attribute = 0x30;
      break;
    case Personality::kWildcat:
      left = " " + c.CallerName + " | Node " + std::to_string(c.NodeNumber);
      std::snprintf(right, sizeof right, "| %d min left | Level %u ", c.MinutesLeft,
                    c.SecurityLevel);
      s.attribute = 0x4F;
      break;
    case Personality::kDefault:
      left = " " + c.CallerName;
      std::snprintf(right, sizeof right, "Node %u  %d mins left ", c.NodeNumber, c.MinutesLeft);
      s.attribute = 0x70;
      break;
  }
  s.text = Fit(left, right, width);
  return s;
}

}  // namespace veldc::kit
