/*
 * Splits a text drop file into numbered lines that can be replaced one at a time, and turns their
 * text into numbers, dates and limited strings. Parse stores line ends and whatever follows the
 * end-of-file mark apart from the text, so Bytes gives back the exact input when nothing was
 * replaced. The format parsers trim a line and pass it to the value helpers; NumberValue and
 * KitDate answer unusable text with zero or an empty string.
 */
#include "door/kit/drop_text.h"

#include <cctype>
#include <cstdio>

#include "shared/ascii.h"

namespace veldc::kit {

TextDropFile TextDropFile::Parse(std::string_view bytes) {
  TextDropFile file;
  size_t eof = bytes.find('\x1a');
  std::string_view data = bytes.substr(0, eof);
  // The mark itself goes into the tail with the bytes after it, so writing back keeps both.
  if (eof != std::string_view::npos) file.tail_ = std::string(bytes.substr(eof));
  size_t at = 0;
  while (at < data.size()) {
    size_t lf = data.find('\n', at);
    size_t stop = lf == std::string_view::npos ? data.size() : lf;
    // Carriage returns belong to the line end only before a line feed: "AB\r\n" splits into "AB"
    // and "\r\n", while a last line without a line feed keeps its "\r" as text.
    size_t textEnd = stop;
    if (lf != std::string_view::npos)
      while (textEnd > at && data[textEnd - 1] == '\r') --textEnd;
    Piece piece;
    piece.text = std::string(data.substr(at, textEnd - at));
    piece.end =
        std::string(data.substr(textEnd, (lf == std::string_view::npos ? stop : lf + 1) - textEnd));
    file.lines_.push_back(std::move(piece));
    at = lf == std::string_view::npos ? data.size() : lf + 1;
  }
  return file;
}

std::string_view TextDropFile::Line(size_t n) const {
  if (!HasLine(n)) return {};
  return lines_[n - 1].text;
}

bool TextDropFile::Replace(size_t n, std::string_view text) {
  if (!HasLine(n)) return false;
  // Only the text changes; the line keeps its own end, and a view taken earlier from Line must not
  // be used after this.
  lines_[n - 1].text = std::string(text);
  return true;
}

std::string TextDropFile::Bytes() const {
  std::string out;
  for (const Piece& p : lines_) {
    out += p.text;
    out += p.end;
  }
  out += tail_;
  return out;
}

std::string_view TrimmedValue(std::string_view value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
    value.remove_suffix(1);
  return value;
}

namespace {

bool ReadNumber(std::string_view value, long* out) {
  size_t at = 0;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
  bool negative = at < value.size() && value[at] == '-';
  if (negative) ++at;
  // A sign without a digit is no number. Text after the digits is ignored, so "57600 baud" reads
  // as 57600.
  if (at >= value.size() || !std::isdigit(static_cast<unsigned char>(value[at]))) return false;
  long n = 0;
  while (at < value.size() && std::isdigit(static_cast<unsigned char>(value[at]))) {
    if (n < 1000000000L) n = n * 10 + (value[at] - '0');
    ++at;
  }
  *out = negative ? -n : n;
  return true;
}

}  // namespace

long NumberValue(std::string_view value) {
  long n = 0;
  return ReadNumber(value, &n) ? n : 0;
}

// Tells a written "0" from a line without a number; NumberValue gives 0 for both.
bool HasNumber(std::string_view value) {
  long n = 0;
  return ReadNumber(value, &n);
}

bool YesValue(std::string_view value) {
  return !value.empty() && (value[0] == 'Y' || value[0] == 'y');
}

bool TrueValue(std::string_view value) {
  value = TrimmedValue(value);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return shared::EqualsIgnoringCase(value, "TRUE");
}

std::string UserNumberValue(std::string_view value) {
  return HasNumber(value) ? std::to_string(NumberValue(value)) : std::string();
}

std::string CutText(std::string_view value, size_t max) {
  return std::string(value.substr(0, std::min(value.size(), max)));
}

bool ParseDate(std::string_view text, DateParts* date) {
  text = TrimmedValue(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  char separator = 0;
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           digits[i] < 4) {
      parts[i] = parts[i] * 10 + (text[at++] - '0');
      ++digits[i];
    }
    if (digits[i] == 0) return false;
    if (i < 2) {
      if (at >= text.size() || (text[at] != '/' && text[at] != '-')) return false;
      if (separator == 0) separator = text[at];
      ++at;
    }
  }
  // The year may have up to four digits, month and day two; a fifth year digit or trailing text
  // leaves characters over and fails here.
  if (at != text.size() || digits[0] > 2 || digits[1] > 2) return false;
  if (parts[0] < 1 || parts[0] > 12 || parts[1] < 1 || parts[1] > 31) return false;
  date->month = parts[0];
  date->day = parts[1];
  date->year = parts[2];
  date->yearDigits = digits[2];
  date->separator = separator;
  return true;
}

std::string KitDate(std::string_view text) {
  DateParts d;
  if (!ParseDate(text, &d)) return {};
  char out[16];
  // Keeps two digits of the year: "3/7/1999" becomes "03-07-99".
  std::snprintf(out, sizeof out, "%02d-%02d-%02d", d.month, d.day, d.year % 100);
  return out;
}

uint16_t ClampU16(long value) {
  if (value < 0) return 0;
  // Limited before the cast, which would otherwise wrap 70000 to 4464.
  if (value > 65535) return 65535;
  return static_cast<uint16_t>(value);
}

int16_t ClampI16(long value) {
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  return static_cast<int16_t>(value);
}

}  // namespace veldc::kit
