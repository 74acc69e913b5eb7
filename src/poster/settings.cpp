/*
 * Keeps one process-wide PosterSettings behind read-only accessors and lets ScopedPosterSettings
 * swap it and put it back. The accessors read it at each call, so a swap shows in the next one.
 */
#include "poster/settings.h"

#include <utility>

#include "platform/clock.h"

namespace veldc::poster {
namespace {

// Built on first use, so the order of static initialisation does not matter.
PosterSettings& Current() {
  static PosterSettings settings;
  return settings;
}

}  // namespace

const PosterSettings& Settings() {
  return Current();
}

int RetryCount() {
  return Current().retryCount;
}
int LockRetryDelay() {
  return Current().lockRetryDelayMs;
}
bool CommitAfterSave() {
  return Current().commitAfterSave;
}
const std::string& LastReadDirectory() {
  return Current().lastReadDirectory;
}
int LastReadRecordLength() {
  return Current().lastReadRecordLength;
}
const std::string& ExportListDirectory() {
  return Current().exportListDirectory;
}

void WaitBeforeRetry() {
  const PosterSettings& s = Current();
  if (s.wait) {
    s.wait(s.lockRetryDelayMs);
  } else {
    platform::SleepMs(s.lockRetryDelayMs);
  }
}

// The old settings are copied before the body overwrites them; nested scopes must end in reverse
// order.
ScopedPosterSettings::ScopedPosterSettings(PosterSettings settings) : saved_(Current()) {
  Current() = std::move(settings);
}

ScopedPosterSettings::~ScopedPosterSettings() {
  Current() = std::move(saved_);
}

}  // namespace veldc::poster
