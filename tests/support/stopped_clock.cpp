// Preloaded (LD_PRELOAD) into the programs of the comparison of two builds' bytes: the
// wall clock stands still at VELDC_STOPPED_CLOCK, in seconds since 1970, so that the
// stamps the programs write agree. Every other clock runs on. Built without 64-bit
// times, so that clock_gettime is the plain symbol; a 32-bit program built with them
// calls __clock_gettime64, which is stopped as well.

#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool Stopped(clockid_t id, int64_t* seconds) {
  if (id != CLOCK_REALTIME && id != CLOCK_REALTIME_COARSE) return false;
  const char* value = std::getenv("VELDC_STOPPED_CLOCK");
  if (value == nullptr || *value == '\0') return false;
  *seconds = std::strtoll(value, nullptr, 10);
  return true;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, struct timespec* ts) {
  int64_t seconds = 0;
  if (Stopped(id, &seconds)) {
    ts->tv_sec = static_cast<time_t>(seconds);
    ts->tv_nsec = 0;
    return 0;
  }
  using Fn = int (*)(clockid_t, struct timespec*);
  static const Fn next = Next<Fn>("clock_gettime");
  return next(id, ts);
}

#if defined(__arm__) || defined(__i386__)
// glibc's 64-bit timespec on a 32-bit machine.
struct Timespec64 {
  int64_t tv_sec;
  int32_t tv_nsec;
  int32_t padding;
};

int __clock_gettime64(clockid_t id, Timespec64* ts) {
  int64_t seconds = 0;
  if (Stopped(id, &seconds)) {
    ts->tv_sec = seconds;
    ts->tv_nsec = 0;
    return 0;
  }
  using Fn = int (*)(clockid_t, Timespec64*);
  static const Fn next = Next<Fn>("__clock_gettime64");
  return next(id, ts);
}
#endif

}  // extern "C"
