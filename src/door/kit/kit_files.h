#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/file.h"

// The kit's own opens of files other nodes or the BBS may hold: retried for a while
// when access is denied, each retry reported to `onRetry` (for the diagnostics log).

namespace veldc::kit {

using RetryNote = std::function<void(const std::string& what)>;

// How long the kit waits for a file another program holds.
constexpr int kFileRetryMs = 5000;

// Opens with retries while another open's sharing denies it (code 5 with
// Denial::kSharing); 0 or the last DOS code. A refusal of the host returns at once.
int OpenWithRetries(platform::File* file, std::string_view dosPath, platform::OpenMode mode,
                    const RetryNote& onRetry);

// The whole file; 0 or a DOS code.
int ReadWholeFile(std::string_view dosPath, std::string* bytes, const RetryNote& onRetry);

}  // namespace veldc::kit
