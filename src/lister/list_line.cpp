#include "lister/list_line.h"

#include <charconv>
#include <cstring>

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

// A line written into room for kListLineWidth bytes, blank to begin with. What would
// pass the last column is dropped as it is written.
class LineWriter {
 public:
  explicit LineWriter(char* bytes) : bytes_(bytes) {}

  // The text cut or padded to exactly `width` columns.
  void Column(std::string_view text, size_t width) {
    const size_t room = width < kListLineWidth - size_ ? width : kListLineWidth - size_;
    const size_t taken = text.size() < room ? text.size() : room;
    if (taken > 0) std::memcpy(bytes_ + size_, text.data(), taken);
    size_ += room;  // the rest of the column stays blank
  }
  // A control character anywhere shows as '?', which keeps the columns (and the
  // terminal) as they should be. Over the whole line at once: the blanks, the number
  // and the flag letters hold none of their own.
  void ShowControls() {
    for (size_t i = 0; i < kListLineWidth; ++i) {
      const auto b = static_cast<unsigned char>(bytes_[i]);
      bytes_[i] = b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b);
    }
  }
  void Text(std::string_view text) {
    const size_t room = kListLineWidth - size_;
    const size_t n = text.size() < room ? text.size() : room;
    for (size_t i = 0; i < n; ++i) bytes_[size_ + i] = text[i];
    size_ += n;
  }
  // The line is blank already: blanks are only passed over.
  void Blanks(size_t n) { size_ += n < kListLineWidth - size_ ? n : kListLineWidth - size_; }
  // Without the blanks at its end.
  std::string_view Trimmed() const {
    size_t end = size_;
    while (end > 0 && bytes_[end - 1] == ' ') --end;
    return {bytes_, end};
  }
  std::string_view Whole() const { return {bytes_, size_}; }

 private:
  char* bytes_;
  size_t size_ = 0;
};

}  // namespace

std::string ListHeading() {
  char bytes[kListLineWidth];
  std::memset(bytes, ' ', sizeof bytes);
  LineWriter line(bytes);
  line.Text("  Msg ");
  line.Column("Date", kDateWidth);
  line.Blanks(1);
  line.Column("Time", kTimeWidth);
  line.Blanks(1);
  line.Column("From", kNameWidth);
  line.Blanks(1);
  line.Column("To", kNameWidth);
  line.Blanks(1);
  line.Column("Subject", kSubjectWidth);
  line.Text(" Flags");
  return std::string(line.Whole());
}

// The line is written where it ends up: a copy of it just written would wait for the
// bytes to settle.
void AppendListLine(const ListFields& fields, std::string* out) {
  const size_t start = out->size();
  out->resize(start + kListLineWidth, ' ');
  LineWriter line(out->data() + start);
  char number[16];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, fields.number);
  const size_t digits = ec == std::errc() ? static_cast<size_t>(end - number) : 0;
  if (digits < kNumberWidth) line.Blanks(kNumberWidth - digits);
  line.Text(std::string_view(number, digits));
  const size_t numberWidth = digits > kNumberWidth ? digits : kNumberWidth;
  // At most 11 columns of number and 13 flags: the subject keeps some room.
  const size_t flags = fields.flags.size();
  const size_t overflow =
      (numberWidth - kNumberWidth) + (flags > kFlagsWidth ? flags - kFlagsWidth : 0);
  const size_t subjectWidth = overflow < kSubjectWidth ? kSubjectWidth - overflow : 0;
  line.Blanks(1);
  line.Column(fields.date, kDateWidth);
  line.Blanks(1);
  line.Column(fields.time, kTimeWidth);
  line.Blanks(1);
  line.Column(fields.from, kNameWidth);
  line.Blanks(1);
  line.Column(fields.to, kNameWidth);
  line.Blanks(1);
  line.Column(fields.subject, subjectWidth);
  line.Blanks(1);
  line.Column(fields.flags, flags);
  line.ShowControls();
  out->resize(start + line.Trimmed().size());
}

std::string ListLine(const ListFields& fields) {
  std::string line;
  AppendListLine(fields, &line);
  return line;
}

}  // namespace veldc::lister
