/*
 * Wall-clock time is read as a FILETIME and given as local fields or Unix seconds, while
 * MonotonicMs counts from system start, so setting the clock does not move it.
 */
#include "platform/clock.h"

#include <windows.h>

#include <ctime>

#include "platform/win32/host.h"

namespace veldc::platform {

LocalTime LocalTimeFromUnix(int64_t seconds) {
  const __time64_t t = seconds;
  struct tm tm {};
  _localtime64_s(&tm, &t);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday, 0};
}

LocalTime Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  LocalTime now = LocalTimeFromUnix(win32::UnixFromFileTime(ft));
  // A tick is 100 ns, so 100000 make a hundredth: 12345678 ticks give 123, and the remainder 23.
  // Both parts use the one reading, so they cannot straddle a second.
  now.hundredths = static_cast<int>((ticks / 100000ull) % 100);
  return now;
}

int64_t MonotonicMs() {
  return static_cast<int64_t>(GetTickCount64());
}

int64_t UnixTimeNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return win32::UnixFromFileTime(ft);
}

void SleepMs(int milliseconds) {
  // Cast to DWORD, -1 would be INFINITE and the thread would not wake.
  if (milliseconds <= 0) return;
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace veldc::platform
