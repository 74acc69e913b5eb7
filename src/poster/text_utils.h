#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text helpers shared by the poster and its drivers. Texts are 8-bit (CP437); only
// the ASCII letters change case.

namespace veldc::poster {

// Every letter a to z in upper case.
std::string UpperCase(std::string_view text);
// A to Z in lower case; any other character unchanged.
char LowerChar(char c);
// Each letter after a non-letter (and the first) upper case, every other letter lower.
std::string ProperCase(std::string_view text);

// Fill in front up to length when shorter, else the first length characters.
std::string PadLeft(std::string_view text, char fill, size_t length);
// Cut to length, then fill at the end up to length.
std::string PadRight(std::string_view text, char fill, size_t length);
std::string StripLeading(std::string_view text, char c);
std::string StripTrailing(std::string_view text, char c);
std::string TrimBoth(std::string_view text, char c);

// Appends a separator unless the text is empty or already ends with one. Both `\`
// and `/` count as separators; the one appended is `/`, which the host understands.
void AddBackslash(std::string& text);
std::string WithBackslash(std::string_view text);

// Plain decimal.
std::string NumberText(int32_t number);
// The text trimmed of blanks read as a signed 32-bit decimal number (an optional sign,
// then digits); 0 when it is not one.
int32_t ParseNumber(std::string_view text);
// The same, saying whether the text was a number.
bool TryParseNumber(std::string_view text, int32_t* number);

// The word with that index (from 1); words are separated by runs of blanks, tabs
// and ';', and a word just after a ';' keeps it in front. Empty when there are fewer.
std::string WordAt(std::string_view text, int index);

// The first length bytes as text, cut at the first NUL.
std::string CharsToString(const uint8_t* bytes, size_t length);
// At most length - 1 characters and a NUL; the rest of the array is left alone.
void StringToChars(std::string_view text, size_t length, uint8_t* bytes);

// Cuts a text to at most max characters.
std::string CutTo(std::string_view text, size_t max);

}  // namespace veldc::poster
