/*
 * Opens and reads files that another program may be holding. ReadWholeFile goes through
 * OpenWithRetries, which pauses between tries and flushes the door's output before each pause, so
 * text already sent does not sit in a buffer meanwhile.
 */
#include "door/kit/kit_files.h"

#include "door/kit/kit_state.h"
#include "platform/clock.h"
#include "platform/dos_error.h"

namespace veldc::kit {

int OpenWithRetries(platform::File* file, std::string_view dosPath, platform::OpenMode mode,
                    const RetryNote& onRetry) {
  // The time is checked after a failed open, so the file is tried at least once. With pauses of
  // 100 ms, kFileRetryMs allows about 50 tries.
  int64_t start = platform::MonotonicMs();
  for (int attempt = 1;; ++attempt) {
    int rc = file->Open(dosPath, mode);
    // Only another program's hold can end by waiting; the host's refusal stays.
    if (rc != platform::kDosAccessDenied || file->LastDenial() != platform::Denial::kSharing ||
        platform::MonotonicMs() - start >= kFileRetryMs)
      return rc;
    if (onRetry) onRetry("Retry " + std::to_string(attempt) + " opening " + std::string(dosPath));
    FlushOutput();
    platform::SleepMs(100);
  }
}

int ReadWholeFile(std::string_view dosPath, std::string* bytes, const RetryNote& onRetry) {
  platform::File file;
  int rc = OpenWithRetries(&file, dosPath, {platform::Access::kRead, platform::Share::kDenyNone},
                           onRetry);
  if (rc != 0) return rc;
  // Cleared only after the open succeeds: a failed open leaves the string alone, a failed read
  // leaves the part read so far.
  bytes->clear();
  char buffer[8192];
  for (;;) {
    size_t got = 0;
    rc = file.Read(buffer, sizeof buffer, &got);
    if (rc != 0) return rc;
    if (got == 0) return 0;
    bytes->append(buffer, got);
  }
}

}  // namespace veldc::kit
