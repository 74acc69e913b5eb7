#pragma once

#include <string_view>

// ASCII case rules for keywords, switches and names in files: bytes above 127 (code
// page 437 letters among them) never change case.

namespace veldc::shared {

char AsciiUpper(char c);

// True when the texts are equal ignoring the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True when the text ends with the suffix, ignoring the case of ASCII letters.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);

}  // namespace veldc::shared
