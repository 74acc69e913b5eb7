/*
 * Reads the host's clocks: wall time, whole or broken down into local fields, and a monotonic
 * count for measuring intervals, which setting the wall clock does not move.
 */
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
  // The host counts years from 1900 and months from 0; hundredths stay 0 until Now fills them in.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday, 0};
}

LocalTime Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime now = LocalTimeFromUnix(ts.tv_sec);
  // 987654321 ns gives 98.
  now.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return now;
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
  // An interrupted sleep leaves the remaining time in ts, so the next round waits only for that.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace veldc::platform
