#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text drop file as lines that keep their own line ends, and the readings of its
// values (numbers, Y/N and TRUE/FALSE flags, dates).

namespace veldc::kit {

class TextDropFile {
 public:
  // Splits the bytes at LF (a CR before it belongs to the line end). A last line
  // without its end is a line; a 0x1A ends the data, and it and what follows are kept.
  static TextDropFile Parse(std::string_view bytes);

  size_t LineCount() const { return lines_.size(); }
  // Line n (from 1) without its end; empty when the file has no such line.
  std::string_view Line(size_t n) const;
  bool HasLine(size_t n) const { return n >= 1 && n <= lines_.size(); }
  // Replaces the text of line n, keeping its end; false when there is no line n.
  bool Replace(size_t n, std::string_view text);
  // The file again, with the replaced lines, every line end and the bytes after 0x1A.
  std::string Bytes() const;

 private:
  struct Piece {
    std::string text;
    std::string end;
  };
  std::vector<Piece> lines_;
  std::string tail_;
};

// The value without trailing blanks (and stray CRs).
std::string_view TrimmedValue(std::string_view value);
// Leading blanks skipped, an optional "-" and the digits after it; 0 without digits.
long NumberValue(std::string_view value);
// True when the value holds a number as NumberValue reads it.
bool HasNumber(std::string_view value);
// A user number as the kit keeps it: the number in decimal, empty when there is none.
std::string UserNumberValue(std::string_view value);
// Y or y as the first character.
bool YesValue(std::string_view value);
// TRUE in any case.
bool TrueValue(std::string_view value);
// The value cut to at most max bytes.
std::string CutText(std::string_view value, size_t max);

// A date as the files write it: month, day and year, and how it was written.
struct DateParts {
  int month = 0;
  int day = 0;
  int year = 0;  // as written: two, three or four digits
  int yearDigits = 0;
  char separator = '/';
};

// "MM/DD/YY", "MM-DD-YY", with a four-digit (or, from the kit, three-digit) year;
// false for an empty, zero or unreadable date.
bool ParseDate(std::string_view text, DateParts* date);

// The kit's "MM-DD-YY" form of a date read from a file; empty when it is no date.
std::string KitDate(std::string_view text);

// 16-bit unsigned and signed values of a number, clamped.
uint16_t ClampU16(long value);
int16_t ClampI16(long value);

}  // namespace veldc::kit
