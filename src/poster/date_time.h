#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Dates and times as the message bases store them: DOS packed stamps, Julian day
// numbers, seconds since 1970 (no time zone), and short texts.

namespace veldc::poster {

struct DateTime {
  uint16_t Year = 0;  // four digits
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The clock now, DOS packed (date high, time low; seconds lose their lowest bit).
uint32_t CurrentDateTime();
DateTime UnpackDateTime(uint32_t packed);
uint32_t PackDateTime(const DateTime& t);

// "MM-DD-YY".
std::string DateText(uint32_t packed);
// "HH:MM:SS".
std::string TimeText(uint32_t packed);

// The date of an "MM-DD-YY" text and the time of an "HH:MM" one (longer texts count up
// to their first 8 and 5 characters; the seconds are 0). Shorter ones are padded on
// the left with "0" first, so that "1-02-95" is the second of January. Two-digit years
// 00 to 79 are 2000 to 2079, 80 to 99 are 1980 to 1999; a part that is no number is 0.
DateTime ParseDateAndTime(std::string_view date, std::string_view time);

// Overwrites the first DD, YY (YYYY), MM, HH, SS, II and NNN of the pattern (cut to
// 15 characters, tokens found ignoring case) with the values.
std::string FormatDateTime(const DateTime& t, std::string_view pattern);
// "Jan" to "Dec"; "???" for anything else.
std::string MonthName(int month);

// Julian day number of the Gregorian date (1970-01-01 is 2440588).
int32_t DateToDays(const DateTime& t);
// The inverse of DateToDays.
void DaysToDate(int32_t days, uint16_t* year, uint16_t* month, uint16_t* day);
// Seconds since 1970-01-01 00:00:00, no time-zone adjustment.
int32_t DateTimeToUnix(const DateTime& t);
DateTime UnixToDateTime(int64_t seconds);
int32_t PackedToUnix(uint32_t packed);

}  // namespace veldc::poster
