#include "door/expiry_date.h"

#include <algorithm>
#include <tuple>

#include "door/text_format.h"

namespace veldc::door {
namespace {

// The number in the two characters at `at`; nothing when they hold no digits.
bool ReadPart(std::string_view text, size_t at, int* value) {
  *value = 0;
  bool digits = false;
  for (size_t i = at; i < at + 2 && i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') break;
    *value = *value * 10 + (c - '0');
    digits = true;
  }
  return digits;
}

bool IsLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int64_t year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

}  // namespace

std::string NewExpiryDate(std::string_view current, const CalendarDate& today, int32_t months) {
  int month = 0, day = 0, shortYear = 0;
  const bool hasMonth = ReadPart(current, 0, &month);
  const bool hasDay = ReadPart(current, 3, &day);
  const bool hasYear = ReadPart(current, 6, &shortYear);
  int64_t year = shortYear < 80 ? 2000 + shortYear : 1900 + shortYear;
  // BBSes write "never expires" as the Unix day 0 (01-01-70) or as zeros; a date
  // without all three parts is no expiry either. Such a date, and one already past,
  // runs from today.
  const bool never = !hasMonth || !hasDay || !hasYear || month == 0 || day == 0 ||
                     (month == 1 && day == 1 && shortYear == 70);
  const bool past = std::tie(year, month, day) <
                    std::tuple<int64_t, int, int>(today.year, today.month, today.day);
  if (never || past) {
    month = today.month;
    day = today.day;
    year = today.year;
  }

  int64_t k = int64_t{month} - 1 + months;
  int64_t carry = k >= 0 ? k / 12 : -((11 - k) / 12);
  year += carry;
  int newMonth = static_cast<int>(k - carry * 12) + 1;
  day = std::min(day, DaysInMonth(newMonth, year));
  int yy = static_cast<int>(((year % 100) + 100) % 100);
  return Format("%02d-%02d-%02d", newMonth, day, yy);
}

}  // namespace veldc::door
