#include "door/display_files.h"

#include <vector>

#include "door/text_format.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "platform/path.h"

namespace veldc::door {
namespace {

bool AnyMatches(std::string_view dir, const std::string& pattern) {
  std::vector<platform::DirEntry> found;
  std::string full = platform::WithTrailingSeparator(dir) + pattern;
  return platform::FindFiles(full, 0, &found) == 0 && !found.empty();
}

}  // namespace

bool HasIntroScreen(std::string_view dir) {
  return AnyMatches(dir, "VELDCHIT.A*");
}

bool HasCustomMenu(std::string_view dir) {
  return AnyMatches(dir, "VDCMENU.A*") || AnyMatches(dir, "VDCMENU.RIP");
}

bool HasLevelScreen(std::string_view dir, int option) {
  return AnyMatches(dir, Format("LEVEL%d.A??", option));
}

bool HasHelpFile(std::string_view dir) {
  return platform::FileExists(platform::WithTrailingSeparator(dir) + "VELDCHIT.HLP");
}

}  // namespace veldc::door
