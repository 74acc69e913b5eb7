#include "platform/directory_names.h"

#include <windows.h>

#include "platform/path.h"
#include "platform/win32/host.h"

// The file system ignores case itself: the host finds the name, and says how it is
// spelled on disk. Two names that differ only in case cannot both be there.

namespace veldc::platform {

CaseFoldLookup FindIgnoringCase(const std::string& dir, std::string_view name) {
  const std::string base = dir.empty() ? std::string(".") : dir;
  if (GetFileAttributesW(win32::Widen(base).c_str()) == INVALID_FILE_ATTRIBUTES)
    return {CaseFoldLookup::kUnreadable, {}, {}};
  if (name.find_first_of("*?") != std::string_view::npos) return {};
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(win32::Widen(WithTrailingSeparator(base) + std::string(name)).c_str(),
                              FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  FindClose(h);
  return {CaseFoldLookup::kFound, win32::Narrow(data.cFileName), {}};
}

}  // namespace veldc::platform
