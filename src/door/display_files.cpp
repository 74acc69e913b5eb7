/*
 * Tells whether the sysop's optional screens exist, by a wildcard search of the directory or, for
 * the help file, a plain existence test.
 */
#include "door/display_files.h"

#include <initializer_list>
#include <vector>

#include "door/text_format.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "platform/path.h"

namespace veldc::door {
namespace {

// One listing of the files `listed` matches, asked about each of `patterns` (each of
// which `listed` covers).
bool AnyMatches(std::string_view dir, const std::string& listed,
                std::initializer_list<std::string_view> patterns) {
  std::vector<std::string> names;
  std::string full = platform::WithTrailingSeparator(dir) + listed;
  // A search that fails counts as no match, so callers cannot tell an error from an absent screen.
  if (platform::FindFileNames(full, 0, &names) != 0) return false;
  for (const std::string& name : names)
    for (std::string_view pattern : patterns)
      if (platform::MatchesWildcard(pattern, name)) return true;
  return false;
}

bool AnyMatches(std::string_view dir, const std::string& pattern) {
  return AnyMatches(dir, pattern, {pattern});
}

}  // namespace

bool HasIntroScreen(std::string_view dir) {
  return AnyMatches(dir, "VELDCHIT.A*");
}

bool HasCustomMenu(std::string_view dir) {
  // One search lists the broad pattern and each name is then tested against the two narrow ones:
  // VDCMENU.TXT is listed but matches neither.
  return AnyMatches(dir, "VDCMENU.*", {"VDCMENU.A*", "VDCMENU.RIP"});
}

bool HasLevelScreen(std::string_view dir, int option) {
  return AnyMatches(dir, Format("LEVEL%d.A??", option));
}

bool HasHelpFile(std::string_view dir) {
  return platform::FileExists(platform::WithTrailingSeparator(dir) + "VELDCHIT.HLP");
}

}  // namespace veldc::door
