#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code page 437 and UTF-8, for callers and terminals that speak UTF-8: the one table
// of the suite, below everything that shows or reads text.

namespace veldc::platform {

// The Unicode code point of a CP437 character (the graphic form for 0x01 to 0x1F).
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte for a code point, or '?' when CP437 has no such character.
uint8_t UnicodeToCp437(char32_t codePoint);

// Appends CP437 text as UTF-8. Control bytes (below 0x20 and 0x7F) stay as they are,
// since they move the cursor rather than show something.
void AppendCp437AsUtf8(std::string_view cp437, std::string* out);

// The same as a new string.
std::string Cp437ToUtf8(std::string_view cp437);

// Turns a UTF-8 byte stream into CP437 bytes, one byte at a time; a sequence split
// between two reads is kept until it is complete.
class Utf8ToCp437 {
 public:
  // Feeds one byte; true when *out holds a finished character.
  bool Feed(uint8_t byte, uint8_t* out);

 private:
  char32_t pending_ = 0;
  int needed_ = 0;
};

}  // namespace veldc::platform
