/*
 * Pins down the date conversions with fixed tables and known values. Header texts become a
 * DateTime, and calendar dates, Unix seconds and the packed 32-bit form are each converted there
 * and back, so an error on one side cannot hide behind the other. The last tests fix how patterns
 * are filled in and what an impossible month prints.
 */
#include "poster/date_time.h"

#include <gtest/gtest.h>

namespace veldc::poster {
namespace {

// The casts are needed because brace initialisation refuses to narrow an int to uint16_t. Nothing
// is range checked, so month 0 or 13 can be built on purpose.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime{static_cast<uint16_t>(y), static_cast<uint16_t>(mo), static_cast<uint16_t>(d),
                  static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s)};
}

// Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980. A part that is no number counts
// as 0, so the result need not be a real date: "xx-02-95" has month 0.
TEST(DateTextTest, TheShortTextsOfAMessageHeaderGiveItsDateAndTime) {
  struct Case {
    const char* date;
    const char* time;
    DateTime expected;
  } cases[] = {
      {"01-02-05", "12:34", At(2005, 1, 2, 12, 34)},
      {"12-31-95", "23:59:58", At(1995, 12, 31, 23, 59)},  // seconds are not taken
      {"06-01-79", "00:00", At(2079, 6, 1)},
      {"06-01-80", "00:00", At(1980, 6, 1)},
      {"1-02-95", "9:05", At(1995, 1, 2, 9, 5)},  // padded on the left first
      {"xx-02-95", "ab:05", At(1995, 0, 2, 0, 5)},
      {"", "", At(2000, 0, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDateAndTime(c.date, c.time), c.expected) << c.date << " " << c.time;
}

// Each value is the Julian day number whose noon falls on that date. February 2000 has a 29th,
// which puts 1 March one day later, at 2451605.
TEST(JulianDaysTest, KnownDates) {
  struct Case {
    DateTime date;
    int32_t days;
  } cases[] = {
      {At(1970, 1, 1), 2440588},  {At(2000, 1, 1), 2451545}, {At(2000, 2, 29), 2451604},
      {At(2000, 3, 1), 2451605},  {At(1900, 3, 1), 2415080}, {At(1858, 11, 17), 2400001},
      {At(2038, 1, 19), 2465443},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateToDays(c.date), c.days)
        << c.date.Year << "-" << c.date.Month << "-" << c.date.Day;
    // Zeroed first, so an output that DaysToDate failed to set would not match the expected date.
    uint16_t y = 0, m = 0, d = 0;
    DaysToDate(c.days, &y, &m, &d);
    EXPECT_EQ(At(y, m, d), c.date) << c.days;
  }
}

TEST(JulianDaysTest, DaysToDateInvertsDateToDaysDayByDay) {
  // Every day from 1899 to 2101, leap years and century rules included.
  int32_t expected = DateToDays(At(1899, 1, 1));
  // The end is exclusive: 31 December 2100 is the last day tried.
  for (int32_t days = expected; days < DateToDays(At(2101, 1, 1)); ++days) {
    uint16_t y = 0, m = 0, d = 0;
    DaysToDate(days, &y, &m, &d);
    // ASSERT stops at the first wrong day instead of reporting over seventy thousand of them.
    ASSERT_EQ(DateToDays(At(y, m, d)), days) << y << "-" << m << "-" << d;
    // The round trip alone would accept a day such as 32 January if DateToDays simply counted on
    // from the month's start.
    ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31);
  }
}

// No time zone is applied. The case of -1 needs division that rounds down: rounding toward zero
// would put it on 1 January 1970 instead of the day before.
TEST(UnixTimeTest, ConvertsBothWays) {
  struct Case {
    DateTime t;
    int32_t seconds;
  } cases[] = {
      {At(1970, 1, 1), 0},
      {At(1995, 6, 1, 12, 0, 0), 802008000},
      {At(2000, 2, 29, 23, 59, 59), 951868799},
      {At(1969, 12, 31, 23, 59, 59), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToUnix(c.t), c.seconds);
    EXPECT_EQ(UnixToDateTime(c.seconds), c.t) << c.seconds;
  }
}

TEST(PackedTest, DateAndTimeTextsAndSeconds) {
  uint32_t packed = PackDateTime(At(1995, 6, 1, 9, 5, 7));
  EXPECT_EQ(DateText(packed), "06-01-95");
  EXPECT_EQ(TimeText(packed), "09:05:06");  // the packing keeps even seconds
  EXPECT_EQ(UnpackDateTime(packed), At(1995, 6, 1, 9, 5, 6));
  // Noon has even seconds, so packing loses nothing and the result equals the direct conversion.
  EXPECT_EQ(PackedToUnix(PackDateTime(At(1995, 6, 1, 12, 0, 0))), 802008000);
  EXPECT_EQ(DateText(PackDateTime(At(2007, 12, 31))), "12-31-07");
}

TEST(FormatDateTimeTest, OverwritesTheFirstOfEachToken) {
  const DateTime t = At(1995, 6, 1, 9, 5, 3);
  struct Case {
    const char* pattern;
    const char* out;
  } cases[] = {
      {"DD NNN YY  ", "01 Jun 95  "},
      {"HH:II", " 9:05"},
      {"MM-DD-YY", "06-01-95"},
      {"dd/mm/yyyy", "01/06/1995"},
      {"HH:II:SS", " 9:05:03"},
      {"DD DD", "01 DD"},                          // only the first occurrence
      {"YYYY-MM-DD HH:II:SS", "1995-06-01  9:I"},  // cut to 15 characters first
      {"no tokens", "no tokens"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(t, c.pattern), c.out) << c.pattern;
  EXPECT_EQ(FormatDateTime(At(2001, 13, 1), "NNN"), "???");
}

TEST(MonthNameTest, NamesAndUnknowns) {
  EXPECT_EQ(MonthName(1), "Jan");
  EXPECT_EQ(MonthName(12), "Dec");
  EXPECT_EQ(MonthName(0), "???");
  EXPECT_EQ(MonthName(13), "???");
}

}  // namespace
}  // namespace veldc::poster
