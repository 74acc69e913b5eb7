#pragma once

#include <string>
#include <string_view>

// Text that a caller or another program wrote (a name from a drop file, an address
// line, a message header field) is never stored or shown with its control
// characters: a CR would start a new line of a message or a log, an ESC would
// steer the sysop's terminal. The code page 437 letters and symbols (0x80 to 0xFF)
// are text and stay.

namespace veldc::shared {

// True for the bytes below 0x20 and for DEL (0x7F).
bool IsControlCharacter(char c);

// The text with every control character left out.
std::string WithoutControlCharacters(std::string_view text);

// The text with every control character replaced by `shown`, for a screen or a
// terminal; the bytes in `kept` (CR, LF and TAB, say) stay as they are.
std::string ControlCharactersShownAs(std::string_view text, char shown, std::string_view kept = {});

}  // namespace veldc::shared
