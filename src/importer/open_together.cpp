/*
 * Takes a group of files in rounds. TryOnce opens them in request order and, at the first failure,
 * closes them all and tells which request stopped it. OpenTogether decides from that outcome
 * whether another round can help: a sharing refusal is tried again until the time limit, and other
 * errors go straight back to the caller.
 */
#include "importer/open_together.h"

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "shared/environment_detect.h"

namespace veldc::importer {
namespace {

constexpr int kRetryPauseMs = 50;

void CloseAll(std::vector<platform::File>* files) {
  for (platform::File& f : *files) f.Close();
}

// One attempt at the whole group: 0 when every file is open.
OpenOutcome TryOnce(const std::vector<OpenRequest>& requests, std::vector<platform::File>* files) {
  for (size_t i = 0; i < requests.size(); ++i) {
    int rc = (*files)[i].Open(requests[i].path, requests[i].mode);
    // The slot stays closed and the round goes on, so files and requests keep the same indices.
    if (rc == platform::kDosFileNotFound && requests[i].mayBeMissing) continue;
    if (rc != 0) {
      CloseAll(files);
      return {rc, i};
    }
  }
  return {};
}

}  // namespace

OpenOutcome OpenTogether(const std::vector<OpenRequest>& requests,
                         std::vector<platform::File>* files, int waitLimitMs,
                         const std::function<void(size_t)>& onFirstWait) {
  files->clear();
  files->resize(requests.size());
  shared::EnvironmentInfo environment = shared::DetectEnvironment();
  int64_t start = platform::MonotonicMs();
  bool waited = false;
  for (;;) {
    OpenOutcome outcome = TryOnce(requests, files);
    if (outcome.error != platform::kDosAccessDenied) return outcome;
    outcome.denial = (*files)[outcome.failed].LastDenial();
    // Only another program's hold can end by waiting.
    if (outcome.denial != platform::Denial::kSharing) return outcome;
    // Tested after a failed round, so a limit of 0 still gives one attempt.
    if (platform::MonotonicMs() - start >= waitLimitMs) return outcome;
    if (!waited && onFirstWait) onFirstWait(outcome.failed);
    waited = true;
    shared::ReleaseTimeSlice(environment);
    platform::SleepMs(kRetryPauseMs);
  }
}

}  // namespace veldc::importer
