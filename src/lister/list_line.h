#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One line of vdcread's message list, made to fit an 80-column terminal: at most
// kListLineWidth columns (one CP437 byte is one column), whatever the base holds.

namespace veldc::lister {

inline constexpr size_t kListLineWidth = 79;

// What a list line shows of one message, as the message area gives it.
struct ListFields {
  int32_t number = 0;
  std::string_view date;  // "MM-DD-YY"
  std::string_view time;  // "HH:MM"
  std::string_view from;
  std::string_view to;
  std::string_view subject;
  std::string_view flags;  // one letter per flag that is set
};

// The column heads, aligned with the lines.
std::string ListHeading();

// The fields in their columns. Names and subject are cut to their columns; a number
// wider than its column or more flags than theirs take their room from the subject,
// so that nothing of either is lost. A control character in a field shows as '?',
// which keeps the columns (and the terminal) as they should be. No trailing blanks.
std::string ListLine(const ListFields& fields);

// The same line appended to `out`, for a list built in one buffer.
void AppendListLine(const ListFields& fields, std::string* out);

}  // namespace veldc::lister
