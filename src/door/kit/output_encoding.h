#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/kit/colour.h"

// Door text to the bytes a terminal gets: colour descriptions turned into the
// terminal's colour codes, CP437 sent as it is or as UTF-8.

namespace veldc::kit {

struct TerminalEncoding {
  Emulation emulation = Emulation::kAscii;
  bool utf8 = false;  // the terminal reads UTF-8 rather than CP437 bytes
};

// Text as it goes to the terminal: CP437 bytes, or UTF-8 with control bytes kept.
void AppendText(std::string_view cp437, const TerminalEncoding& encoding, std::string* out);

// Door text with "`colour words`" descriptions; *attribute follows the colours set.
std::string EncodeDoorText(std::string_view text, const TerminalEncoding& encoding,
                           uint8_t* attribute);

// The bytes of a display file for the terminal: shown up to a 0x1A (what follows is
// file metadata), a LF without its CR gets one, and for UTF-8 terminals the text
// (not the parameters of AVATAR codes) is converted.
std::string EncodeDisplayFile(std::string_view bytes, bool avatarFile, bool utf8);

// Local text for a console that is not a terminal (a file or pipe): colour
// descriptions dropped, CRs dropped so that lines end with LF alone.
std::string PlainConsoleText(std::string_view text, bool utf8);

}  // namespace veldc::kit
