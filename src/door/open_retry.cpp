#include "door/open_retry.h"

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file_identity.h"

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

int OpenStillNamed(const FileOpener& opener, std::string_view path, platform::OpenMode mode,
                   platform::File* file) {
  constexpr int kRaces = 50;  // each one needs another node's whole poster run
  for (int race = 0;; ++race) {
    int rc = opener.Open(path, mode, file);
    if (rc != 0) return rc;
    if (platform::NamesOpenFile(*file, path)) return 0;
    file->Close();
    if (race == kRaces) return platform::kDosAccessDenied;
  }
}

}  // namespace veldc::door
