#include "lister/list_line.h"

#include <cstdio>
#include <utility>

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

// The text cut or padded to exactly `width` columns.
std::string Column(std::string text, size_t width) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  text.resize(width, ' ');
  return text;
}

std::string TrimmedEnd(std::string line) {
  const size_t end = line.find_last_not_of(' ');
  line.erase(end == std::string::npos ? 0 : end + 1);
  return line;
}

}  // namespace

std::string ListHeading() {
  return TrimmedEnd("  Msg " + Column("Date", kDateWidth) + ' ' + Column("Time", kTimeWidth) + ' ' +
                    Column("From", kNameWidth) + ' ' + Column("To", kNameWidth) + ' ' +
                    Column("Subject", kSubjectWidth) + ' ' + "Flags");
}

std::string ListLine(const ListFields& fields) {
  char number[16];
  std::snprintf(number, sizeof number, "%*ld", static_cast<int>(kNumberWidth),
                static_cast<long>(fields.number));
  const std::string numberText = number;
  const std::string flags = Column(fields.flags, fields.flags.size());
  // At most 11 columns of number and 13 flags: the subject keeps some room.
  const size_t overflow = (numberText.size() - kNumberWidth) +
                          (flags.size() > kFlagsWidth ? flags.size() - kFlagsWidth : 0);
  const size_t subjectWidth = overflow < kSubjectWidth ? kSubjectWidth - overflow : 0;
  std::string line = numberText + ' ' + Column(fields.date, kDateWidth) + ' ' +
                     Column(fields.time, kTimeWidth) + ' ' + Column(fields.from, kNameWidth) + ' ' +
                     Column(fields.to, kNameWidth) + ' ' + Column(fields.subject, subjectWidth) +
                     ' ' + flags;
  if (line.size() > kListLineWidth) line.resize(kListLineWidth);
  return TrimmedEnd(std::move(line));
}

}  // namespace veldc::lister
