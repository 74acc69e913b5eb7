#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "poster/message_area.h"

// What vdcread shows of a message area: one line per stored message, or a message's
// header and text. Everything goes through the message area interface. Texts are the
// base's CP437 bytes; the caller's stream decides how they reach the screen. What
// other programs stored may steer a terminal (ESC, BEL), so control characters show
// as '?' unless the bytes are asked for as stored.

namespace veldc::lister {

// The attribute flags of the current message as short words, "Pvt Local".
std::string FlagWords(poster::MessageArea& area);

// The same flags as the list shows them, one letter each in the same order: "PL".
std::string FlagLetters(poster::MessageArea& area);

// The column heads and one line per stored message, lowest number first, each line
// within an 80-column terminal, then the count. Returns the number of messages listed.
int ListMessages(poster::MessageArea& area, std::ostream& out);

// How a message's header and text are shown.
enum class Bytes {
  kShown,   // control characters as '?': a header field on its line, a text keeping TAB
  kStored,  // as the base holds them, for a program reading the output
};

// The header and text of the message with this number; false, with nothing written,
// when the area holds no such message.
bool ShowMessage(poster::MessageArea& area, int32_t number, std::ostream& out,
                 Bytes bytes = Bytes::kShown);

// Every stored message in full, lowest number first; the number shown.
int ShowAllMessages(poster::MessageArea& area, std::ostream& out, Bytes bytes = Bytes::kShown);

}  // namespace veldc::lister
