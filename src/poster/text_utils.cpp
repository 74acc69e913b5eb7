/*
 * Provides small, stateless helpers for 8-bit text: changing case, padding, trimming, parsing
 * numbers, picking words and copying to and from fixed byte arrays. Most build a new string, while
 * a few write through a reference or pointer given by the caller. Some rest on others: number
 * parsing trims with TrimBoth, and ParseNumber and WithBackslash wrap TryParseNumber and
 * AddBackslash, so a change in one reaches its users.
 */
#include "poster/text_utils.h"

#include <cstring>
#include <limits>

namespace veldc::poster {
namespace {

// Plain range tests keep the result independent of the locale and work for bytes above 127, even
// where char is signed.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsWordSeparator(char c) {
  return c == ' ' || c == '\t' || c == ';';
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ProperCase(std::string_view text) {
  std::string out(text);
  bool wordStart = true;
  for (char& c : out) {
    if (!IsAsciiLetter(c)) {
      wordStart = true;
      continue;
    }
    c = wordStart ? UpperChar(c) : LowerChar(c);
    wordStart = false;
  }
  return out;
}

std::string PadLeft(std::string_view text, char fill, size_t length) {
  // Equal lengths return here too, so the subtraction below cannot wrap.
  if (text.size() >= length) return std::string(text.substr(0, length));
  return std::string(length - text.size(), fill) + std::string(text);
}

std::string PadRight(std::string_view text, char fill, size_t length) {
  std::string out(text.substr(0, length));
  out.append(length - out.size(), fill);
  return out;
}

std::string StripLeading(std::string_view text, char c) {
  size_t i = 0;
  while (i < text.size() && text[i] == c) ++i;
  return std::string(text.substr(i));
}

std::string StripTrailing(std::string_view text, char c) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == c) --n;
  return std::string(text.substr(0, n));
}

std::string TrimBoth(std::string_view text, char c) {
  // The temporary from StripLeading lives until the whole expression is done, so the view of it
  // stays valid.
  return StripTrailing(StripLeading(text, c), c);
}

void AddBackslash(std::string& text) {
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '/';
}

std::string WithBackslash(std::string_view text) {
  std::string out(text);
  AddBackslash(out);
  return out;
}

std::string NumberText(int32_t number) {
  return std::to_string(number);
}

bool TryParseNumber(std::string_view text, int32_t* number) {
  *number = 0;
  std::string t = TrimBoth(text, ' ');
  size_t i = 0;
  bool negative = false;
  // The sign is stepped over once; a lone "-" then fails the next test, and "+-5" fails in the
  // digit loop.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return false;
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
    // The limit is 2147483648, one above the maximum, because that value is valid after a minus.
    // Testing after each digit also keeps long inputs from overflowing 64 bits.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (negative) value = -value;
  // Refuses 2147483648 without a minus.
  if (value > std::numeric_limits<int32_t>::max()) return false;
  *number = static_cast<int32_t>(value);
  return true;
}

int32_t ParseNumber(std::string_view text) {
  int32_t n = 0;
  return TryParseNumber(text, &n) ? n : 0;
}

std::string WordAt(std::string_view text, int index) {
  size_t i = 0;
  for (int word = 1; i < text.size(); ++word) {
    while (i < text.size() && IsWordSeparator(text[i])) ++i;
    if (i == text.size()) break;
    size_t start = i;
    while (i < text.size() && !IsWordSeparator(text[i])) ++i;
    if (word == index) {
      std::string out(text.substr(start, i - start));
      // Looks at the one character before the word: in "a;b" it is ';', in "a; b" a blank.
      if (start > 0 && text[start - 1] == ';') out.insert(out.begin(), ';');
      return out;
    }
  }
  return {};
}

std::string CharsToString(const uint8_t* bytes, size_t length) {
  size_t n = 0;
  while (n < length && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

void StringToChars(std::string_view text, size_t length, uint8_t* bytes) {
  // Without this, length - 1 would wrap to a huge count.
  if (length == 0) return;
  size_t n = text.size() < length - 1 ? text.size() : length - 1;
  std::memcpy(bytes, text.data(), n);
  bytes[n] = 0;
}

std::string CutTo(std::string_view text, size_t max) {
  return std::string(text.substr(0, max));
}

}  // namespace veldc::poster
