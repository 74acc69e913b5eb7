#include "lister/list_line.h"

#include <charconv>

namespace veldc::lister {
namespace {

constexpr size_t kNumberWidth = 5;
constexpr size_t kDateWidth = 8;
constexpr size_t kTimeWidth = 5;
constexpr size_t kNameWidth = 15;
constexpr size_t kFlagsWidth = 5;
// What is left of the line for the subject: the columns above and one blank between
// every two.
constexpr size_t kSubjectWidth =
    kListLineWidth - kNumberWidth - kDateWidth - kTimeWidth - 2 * kNameWidth - kFlagsWidth - 6;

// Appends the text cut or padded to exactly `width` columns. A control character
// shows as '?', which keeps the columns (and the terminal) as they should be.
void AppendColumn(std::string_view text, size_t width, std::string* out) {
  const size_t taken = text.size() < width ? text.size() : width;
  const size_t at = out->size();
  out->resize(at + width, ' ');
  char* to = out->data() + at;
  for (size_t i = 0; i < taken; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    to[i] = b < 0x20 || b == 0x7F ? '?' : text[i];
  }
}

// Drops the blanks at the end of what was appended from `from` on.
void TrimEnd(std::string* out, size_t from) {
  size_t end = out->size();
  while (end > from && (*out)[end - 1] == ' ') --end;
  out->resize(end);
}

}  // namespace

std::string ListHeading() {
  std::string line = "  Msg ";
  AppendColumn("Date", kDateWidth, &line);
  line += ' ';
  AppendColumn("Time", kTimeWidth, &line);
  line += ' ';
  AppendColumn("From", kNameWidth, &line);
  line += ' ';
  AppendColumn("To", kNameWidth, &line);
  line += ' ';
  AppendColumn("Subject", kSubjectWidth, &line);
  line += " Flags";
  return line;
}

void AppendListLine(const ListFields& fields, std::string* out) {
  const size_t start = out->size();
  char number[16];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, fields.number);
  const size_t digits = ec == std::errc() ? static_cast<size_t>(end - number) : 0;
  if (digits < kNumberWidth) out->append(kNumberWidth - digits, ' ');
  out->append(number, digits);
  const size_t numberWidth = digits > kNumberWidth ? digits : kNumberWidth;
  // At most 11 columns of number and 13 flags: the subject keeps some room.
  const size_t flags = fields.flags.size();
  const size_t overflow =
      (numberWidth - kNumberWidth) + (flags > kFlagsWidth ? flags - kFlagsWidth : 0);
  const size_t subjectWidth = overflow < kSubjectWidth ? kSubjectWidth - overflow : 0;
  out->push_back(' ');
  AppendColumn(fields.date, kDateWidth, out);
  out->push_back(' ');
  AppendColumn(fields.time, kTimeWidth, out);
  out->push_back(' ');
  AppendColumn(fields.from, kNameWidth, out);
  out->push_back(' ');
  AppendColumn(fields.to, kNameWidth, out);
  out->push_back(' ');
  AppendColumn(fields.subject, subjectWidth, out);
  out->push_back(' ');
  AppendColumn(fields.flags, flags, out);
  if (out->size() - start > kListLineWidth) out->resize(start + kListLineWidth);
  TrimEnd(out, start);
}

std::string ListLine(const ListFields& fields) {
  std::string line;
  AppendListLine(fields, &line);
  return line;
}

}  // namespace veldc::lister
