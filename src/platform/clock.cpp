#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace veldc::platform {

// Dates after January 2038 on a 32-bit host too (_TIME_BITS=64, which the build sets).
static_assert(sizeof(time_t) == 8, "time_t must be 64 bits: build with _TIME_BITS=64");

LocalTime LocalTimeFromUnix(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday, 0};
}

LocalTime Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime now = LocalTimeFromUnix(ts.tv_sec);
  // 10,000,000 nanoseconds make one hundredth, giving 0 to 99.
  now.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return now;
}

uint16_t DosDate(const LocalTime& t) {
  int year = t.year < 1980 ? 0 : t.year - 1980;
  // The year has seven bits, so later years pack as 2107.
  if (year > 127) year = 127;
  return static_cast<uint16_t>((year << 9) | ((t.month & 0x0F) << 5) | (t.day & 0x1F));
}

uint16_t DosTime(const LocalTime& t) {
  // Halving drops an odd second: 12:34:57 unpacks as 12:34:56.
  return static_cast<uint16_t>(((t.hour & 0x1F) << 11) | ((t.minute & 0x3F) << 5) |
                               ((t.second / 2) & 0x1F));
}

uint32_t DosDateTime(const LocalTime& t) {
  // Widened before the shift, so the date's top bit cannot land in an int's sign bit.
  return (uint32_t{DosDate(t)} << 16) | DosTime(t);
}

LocalTime FromDosDateTime(uint32_t packed) {
  uint16_t date = static_cast<uint16_t>(packed >> 16);
  uint16_t time = static_cast<uint16_t>(packed & 0xFFFF);
  // The weekday and hundredths keep their defaults, as the stamp holds neither.
  LocalTime t;
  t.year = 1980 + (date >> 9);
  t.month = (date >> 5) & 0x0F;
  t.day = date & 0x1F;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 0x3F;
  t.second = (time & 0x1F) * 2;
  return t;
}

int64_t MonotonicMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int64_t UnixTimeNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

void SleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec ts {
    milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L
  };
  // A signal leaves the remaining time in ts, so the next round sleeps only that.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace veldc::platform
