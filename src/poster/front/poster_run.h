#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "poster/front/posting_settings.h"

// The poster's run: every file matching the pattern becomes one message in the area.

namespace veldc::poster {

inline constexpr int kExitPosted = 0;            // every file posted, or none matched
inline constexpr int kExitEmptyCommandLine = 1;  // nothing was asked
inline constexpr int kExitNotPosted = 2;         // at least one file was not posted (and kept)
inline constexpr int kExitNotUnderstood = 1;     // a switch it does not know: nothing posted

// Runs the poster over its command-line words (the program name not included) and
// returns the exit status.
int RunPoster(const std::vector<std::string>& words, std::ostream& console);

// Posts one text file into the settings' area; true when its message was saved.
// The file itself is left alone.
bool PostFile(const std::string& path, PostingSettings& settings, std::ostream& console);

}  // namespace veldc::poster
