/*
 * Turns colour words into a PC text attribute and an attribute into terminal bytes. The attribute
 * byte is the link between the two halves: bits 0 to 2 hold the foreground, bit 3 intensity, bits
 * 4 to 6 the background and bit 7 blink. Nothing is remembered between calls, so each sequence has
 * to set the whole colour by itself.
 */
#include "door/kit/colour.h"

#include <array>
#include <cctype>

#include "shared/ascii.h"

namespace veldc::kit {
namespace {

bool SameWord(std::string_view a, std::string_view b) {
  return shared::EqualsIgnoringCase(a, b);
}

struct ColourName {
  std::string_view name;
  uint8_t value;
};

// Values are PC attribute numbers, not ANSI digits; YELLOW and BROWN share 6, and only BRIGHT
// tells them apart on screen.
constexpr std::array<ColourName, 10> kColourNames = {{{"BLACK", 0},
                                                      {"BLUE", 1},
                                                      {"GREEN", 2},
                                                      {"CYAN", 3},
                                                      {"RED", 4},
                                                      {"MAGENTA", 5},
                                                      {"YELLOW", 6},
                                                      {"BROWN", 6},
                                                      {"WHITE", 7},
                                                      {"GREY", 7}}};

// ANSI orders the eight colours red-green-blue by bit; the PC attribute blue-green-red.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

// Flags and colours are gathered in one pass and joined at the end, so BRIGHT counts for the
// foreground wherever it stands: "bright yellow bright red" gives 6, 8 and 4 << 4, which is 0x4E.
uint8_t ParseColourDescription(std::string_view words) {
  uint8_t foreground = 7, background = 0;
  bool bright = false, flashing = false;
  int coloursSeen = 0;
  size_t at = 0;
  while (at < words.size()) {
    while (at < words.size() && (words[at] == ' ' || words[at] == '\t')) ++at;
    size_t end = at;
    while (end < words.size() && words[end] != ' ' && words[end] != '\t') ++end;
    std::string_view word = words.substr(at, end - at);
    at = end;
    // Blanks at the end of the text leave an empty last word.
    if (word.empty()) continue;
    if (SameWord(word, "BRIGHT")) {
      bright = true;
      continue;
    }
    if (SameWord(word, "FLASHING")) {
      flashing = true;
      continue;
    }
    for (const ColourName& c : kColourNames) {
      if (!SameWord(word, c.name)) continue;
      if (coloursSeen == 0)
        foreground = c.value;
      else if (coloursSeen == 1)
        background = c.value;
      // Counted past two as well, so a third colour name changes nothing.
      ++coloursSeen;
      break;
    }
  }
  return static_cast<uint8_t>(foreground | (bright ? 0x08 : 0) | (background << 4) |
                              (flashing ? 0x80 : 0));
}

std::string ColourSequence(Emulation emulation, uint8_t attribute) {
  switch (emulation) {
    case Emulation::kAscii:
      return {};
    case Emulation::kAvatar: {
      // Blink has its own code, so bit 7 is masked off here: 0x8E sends 0x0E and then the blink
      // code. The character list also keeps a zero attribute byte, which a C string would end at.
      std::string out = {'\x16', '\x01', static_cast<char>(attribute & 0x7F)};
      if (attribute & 0x80) out += "\x16\x02";
      return out;
    }
    case Emulation::kAnsi:
      break;
  }
  // The leading 0 resets the terminal first, because SGR settings add up and an earlier bold or
  // blink would stay on. 0x4E becomes ESC[0;1;33;41m.
  std::string out = "\x1b[0";
  if (attribute & 0x08) out += ";1";
  if (attribute & 0x80) out += ";5";
  out += ";3";
  out += kAnsiDigit[attribute & 0x07];
  out += ";4";
  out += kAnsiDigit[(attribute >> 4) & 0x07];
  out += 'm';
  return out;
}

std::string ClearScreenSequence(Emulation emulation) {
  if (emulation == Emulation::kAnsi) return "\x1b[2J\x1b[H";
  return "\x0c";  // AVATAR's clear, and the form feed ASCII terminals clear on
}

}  // namespace veldc::kit
