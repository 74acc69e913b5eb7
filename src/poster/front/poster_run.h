#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "poster/front/area_factory.h"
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

// An area a run keeps open from one text file to the next, for the bases that take
// message after message through one opening; closed when it goes.
struct KeptArea {
  KeptArea() = default;
  KeptArea(const KeptArea&) = delete;
  KeptArea& operator=(const KeptArea&) = delete;
  ~KeptArea();

  AreaRef area;
  std::string areaText;  // the area string it was opened for
};

// Posts one text file into the settings' area; true when its message was saved.
// The file itself is left alone. With `kept`, an area that takes further messages stays
// open there for the next file of the same area.
bool PostFile(const std::string& path, PostingSettings& settings, std::ostream& console,
              KeptArea* kept = nullptr);

}  // namespace veldc::poster
