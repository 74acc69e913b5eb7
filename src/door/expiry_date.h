#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The subscription expiry after buying an option that runs for some months.

namespace veldc::door {

struct CalendarDate {
  int year = 1980;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;
};

// `current` is "MM-DD-YY" (or empty; any separators). The months are added, with carry
// into the year, to the current expiry when it lies ahead, else to today: an expiry
// that is past, empty, not a date, 00-00-00 or 01-01-70 (how BBSes write "never")
// runs from today. A day the resulting month lacks becomes its last day. Two-digit
// years below 80 are 20yy, others 19yy; the result is always "MM-DD-YY".
std::string NewExpiryDate(std::string_view current, const CalendarDate& today, int32_t months);

}  // namespace veldc::door
