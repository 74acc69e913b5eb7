#pragma once

#include <functional>
#include <string>

// The poster's fixed settings: how often and how patiently the file helpers retry,
// whether a Hudson save commits its files, and where the Hudson side files live.

namespace veldc::poster {

struct PosterSettings {
  int retryCount = 150;        // attempts in all for every retrying helper
  int lockRetryDelayMs = 100;  // wait between two attempts
  bool commitAfterSave = true;
  std::string lastReadDirectory;    // empty: the base directory
  std::string exportListDirectory;  // empty: the base directory
  // Bytes per user in Ezycom's combined last-read file: room for 1024 areas, a word
  // of flags and 16 entries for every 16 of them.
  int lastReadRecordLength = 2176;
  // How a retrying helper waits; empty: sleep. Tests count the waits instead.
  std::function<void(int ms)> wait;
};

// The settings in force.
const PosterSettings& Settings();

int RetryCount();
int LockRetryDelay();
bool CommitAfterSave();
const std::string& LastReadDirectory();
int LastReadRecordLength();
const std::string& ExportListDirectory();

// Waits LockRetryDelay milliseconds (or calls the settings' wait hook).
void WaitBeforeRetry();

// Replaces the settings for its lifetime; for tests and benchmarks only, the
// programs never change them.
class ScopedPosterSettings {
 public:
  explicit ScopedPosterSettings(PosterSettings settings);
  ~ScopedPosterSettings();
  ScopedPosterSettings(const ScopedPosterSettings&) = delete;
  ScopedPosterSettings& operator=(const ScopedPosterSettings&) = delete;

 private:
  PosterSettings saved_;
};

}  // namespace veldc::poster
