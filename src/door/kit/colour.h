#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Colours: the descriptions door texts carry between backquotes, and the bytes each
// kind of terminal needs to show a text-mode attribute.

namespace veldc::kit {

// What the caller's terminal understands.
enum class Emulation { kAscii, kAnsi, kAvatar };

// The attribute of a colour description such as "bright yellow bright red": words
// separated by blanks, compared ignoring case; the first colour name sets the
// foreground, the second the background, BRIGHT adds intensity, FLASHING adds blink,
// other words are ignored. Starts from white on black (0x07).
uint8_t ParseColourDescription(std::string_view words);

// The bytes that switch the terminal to the attribute: a full ANSI SGR sequence, the
// AVATAR colour code (and blink code), or nothing for ASCII.
std::string ColourSequence(Emulation emulation, uint8_t attribute);

// The bytes that clear the terminal's screen and home the cursor.
std::string ClearScreenSequence(Emulation emulation);

// Door text split at its colour descriptions: calls text(run) for every run of text
// and colour(attribute) for every description. A backquote without a closing one is
// text.
template <typename TextFn, typename ColourFn>
void SplitColourText(std::string_view text, TextFn&& onText, ColourFn&& onColour) {
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('`', at);
    size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
    if (close == std::string_view::npos) {
      onText(text.substr(at));
      return;
    }
    if (open > at) onText(text.substr(at, open - at));
    onColour(ParseColourDescription(text.substr(open + 1, close - open - 1)));
    at = close + 1;
  }
}

}  // namespace veldc::kit
