#include "door/open_retry.h"

#include "platform/clock.h"
#include "platform/dos_error.h"

namespace veldc::door {

int OpenWithRetry(std::string_view path, platform::OpenMode mode, platform::File* file,
                  const RetryPolicy& policy) {
  const int64_t start = platform::MonotonicMs();
  for (;;) {
    int rc = file->Open(path, mode);
    if (rc != platform::kDosAccessDenied) return rc;
    if (platform::MonotonicMs() - start >= policy.limitMs) return rc;
    if (policy.yield) policy.yield();
    platform::SleepMs(policy.pauseMs);
  }
}

}  // namespace veldc::door
