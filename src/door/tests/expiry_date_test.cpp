#include "door/expiry_date.h"

#include <gtest/gtest.h>

namespace veldc::door {
namespace {

// today is written as {year, month, day}, while current and expected are MM-DD-YY.
struct ExpiryCase {
  const char* current;
  CalendarDate today;
  int32_t months;
  const char* expected;
};

class ExpiryDateTest : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(ExpiryDateTest, AddsTheMonthsToTheLaterOfTheExpiryAndToday) {
  const ExpiryCase& c = GetParam();
  EXPECT_EQ(NewExpiryDate(c.current, c.today, c.months), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ExpiryDateTest,
    ::testing::Values(
        // "Never expires" as BBSes write it, no date, a past and a future
        // one, with one month and with a year.
        ExpiryCase{"01/01/70", {2026, 12, 30}, 1, "01-30-27"},
        ExpiryCase{"01/01/70", {2026, 12, 30}, 12, "12-30-27"},
        ExpiryCase{"01-01-70", {2026, 12, 30}, 1, "01-30-27"},
        ExpiryCase{"00/00/00", {2026, 12, 30}, 1, "01-30-27"},
        ExpiryCase{"00/00/00", {2026, 12, 30}, 12, "12-30-27"},
        ExpiryCase{"", {2026, 12, 30}, 1, "01-30-27"},
        ExpiryCase{"", {2026, 12, 30}, 12, "12-30-27"},
        ExpiryCase{"03/15/25", {2026, 12, 30}, 1, "01-30-27"},
        ExpiryCase{"03/15/25", {2026, 12, 30}, 12, "12-30-27"},
        ExpiryCase{"02/10/27", {2026, 12, 30}, 1, "03-10-27"},
        ExpiryCase{"02/10/27", {2026, 12, 30}, 12, "02-10-28"},
        // Today itself, and a date later in today's month.
        ExpiryCase{"12-30-26", {2026, 12, 30}, 1, "01-30-27"},
        ExpiryCase{"12-31-26", {2026, 12, 30}, 1, "01-31-27"},
        ExpiryCase{"06-15-96", {1995, 3, 10}, 12, "06-15-97"},
        ExpiryCase{"11-20-95", {1995, 3, 10}, 3, "02-20-96"},
        ExpiryCase{"", {1995, 3, 10}, 6, "09-10-95"},
        ExpiryCase{"01-31-95", {1995, 6, 15}, 1, "07-15-95"},
        // From 2000 on the year stays two digits and compares in full.
        ExpiryCase{"11-20-99", {1999, 3, 10}, 3, "02-20-00"},
        ExpiryCase{"06-15-96", {2026, 3, 10}, 12, "03-10-27"},
        ExpiryCase{"06-15-30", {2026, 3, 10}, 1, "07-15-30"},
        ExpiryCase{"12-01-85", {2026, 1, 5}, 1, "02-05-26"},
        ExpiryCase{"", {2026, 5, 2}, 24, "05-02-28"},
        ExpiryCase{"05-05-00", {1999, 1, 1}, 1, "06-05-00"},
        // A day the month lacks becomes its last day.
        ExpiryCase{"01-31-26", {2026, 1, 10}, 1, "02-28-26"},
        ExpiryCase{"01-31-28", {2026, 1, 10}, 1, "02-29-28"},
        ExpiryCase{"01-31-00", {1999, 1, 10}, 1, "02-29-00"},
        ExpiryCase{"08-31-26", {2026, 1, 10}, 1, "09-30-26"},
        ExpiryCase{"03-45-26", {2026, 1, 10}, 0, "03-31-26"},
        // Months beyond a year, and a stored month beyond 12, carry into the year.
        ExpiryCase{"10-10-26", {2026, 1, 1}, 27, "01-10-29"},
        ExpiryCase{"13-01-26", {2026, 1, 1}, 0, "01-01-27"},
        // Parts that are not numbers, or zero, are no date.
        ExpiryCase{"00-15-27", {2026, 4, 9}, 1, "05-09-26"},
        ExpiryCase{"xx-yy-zz", {2026, 4, 9}, 2, "06-09-26"},
        ExpiryCase{"1", {2026, 4, 9}, 0, "04-09-26"}));

// 99999 months is 8333 years and 3 months, so the full year needs five digits here and the text
// must still hold two.
TEST(ExpiryDateTest, IsAlwaysEightCharacters) {
  for (int32_t months : {0, 1, 11, 12, 13, 120, 99999}) {
    for (const char* current : {"", "12-31-99", "01-01-00", "02-29-24"}) {
      std::string date = NewExpiryDate(current, {2026, 12, 31}, months);
      EXPECT_EQ(date.size(), 8u) << current << " + " << months << " = " << date;
    }
  }
}

}  // namespace
}  // namespace veldc::door
