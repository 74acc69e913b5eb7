#pragma once

#include <cstdint>

// The clock as the programs see it: local date and time, DOS packed stamps, and
// monotonic time for timeouts.

namespace veldc::platform {

struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 Sunday to 6 Saturday
  int hundredths = 0;
};

// The local date and time now.
LocalTime Now();

// Seconds since 1970 (UTC) as local date and time.
LocalTime LocalTimeFromUnix(int64_t seconds);

// DOS packed forms: date bits 15-9 year - 1980, 8-5 month, 4-0 day; time bits 15-11
// hour, 10-5 minute, 4-0 second / 2. Years before 1980 pack as 1980.
uint16_t DosDate(const LocalTime& t);
uint16_t DosTime(const LocalTime& t);
// Date in the high 16 bits, time in the low 16 bits.
uint32_t DosDateTime(const LocalTime& t);
LocalTime FromDosDateTime(uint32_t packed);

// Milliseconds on a clock that never goes back; only differences mean anything.
int64_t MonotonicMs();

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t UnixTimeNow();

// Sleeps for the given number of milliseconds (0 or less: returns at once).
void SleepMs(int milliseconds);

}  // namespace veldc::platform
