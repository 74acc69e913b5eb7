#pragma once

#include <string>
#include <string_view>

// Code page 437, the character set of the program's screen texts.

namespace veldc::importer {

// The text with every byte from 0x80 up replaced by the UTF-8 form of its CP437
// character; bytes below 0x80 are left as they are.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace veldc::importer
