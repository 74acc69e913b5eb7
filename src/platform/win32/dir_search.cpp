/*
 * Finds the files that match a DOS-style pattern, either with their details or as names alone.
 * Both public functions go through ForEachMatch, which splits the pattern into directory and mask,
 * lists the whole directory and filters each entry. They empty the caller's list first and sort it
 * at the end, since the host promises no order. No match is success with an empty list; a
 * directory that cannot be resolved or searched gives kDosPathNotFound.
 */
#include "platform/dir_search.h"

#include <windows.h>

#include <algorithm>
#include <functional>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/win32/host.h"

// One pass of FindFirstFileExW gives every name with its attributes, size and time.

namespace veldc::platform {
namespace {

// Calls visit for every regular file of the pattern's directory whose name matches;
// false when the directory does not exist.
bool ForEachMatch(std::string_view pattern, uint8_t allowed,
                  const std::function<void(const WIN32_FIND_DATAW&, std::string)>& visit) {
  const std::string dir = DirectoryPart(pattern);
  const std::string mask = NamePart(pattern);
  ResolvedPath resolved = ResolvePath(dir.empty() ? std::string_view(".") : std::string_view(dir));
  if (resolved.error != 0) return false;
  // The host is asked for everything and MatchesWildcard applies the mask, so the host's own
  // wildcard rules, which also match 8.3 short names, have no say.
  const std::string search = WithTrailingSeparator(resolved.path) + "*";
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(win32::Widen(search).c_str(), FindExInfoBasic, &data,
                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // This error means the directory is there but holds nothing, as with an empty drive root, which
  // has no "." entry. It counts as success.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) continue;
    std::string name = win32::Narrow(data.cFileName);
    if (!MatchesWildcard(mask, name)) continue;
    const bool hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || name[0] == '.';
    // Hidden is the one bit of allowed that is consulted: read-only and system files are reported
    // whether asked for or not.
    if (hidden && !(allowed & kAttrHidden)) continue;
    visit(data, std::move(name));
  } while (FindNextFileW(h, &data) != 0);
  FindClose(h);
  return true;
}

}  // namespace

int FindFiles(std::string_view pattern, uint8_t allowed, std::vector<DirEntry>* found) {
  found->clear();
  if (!ForEachMatch(pattern, allowed, [&](const WIN32_FIND_DATAW& data, std::string name) {
        // Archive is set for each file, whatever the host's own archive bit says.
        uint8_t attributes = kAttrArchive;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) attributes |= kAttrReadOnly;
        // The same dot-name rule as in ForEachMatch; keep the two alike, or a file filtered as
        // hidden would not be reported as such.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || name[0] == '.')
          attributes |= kAttrHidden;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0) attributes |= kAttrSystem;
        // The size comes in two halves: high 1 and low 0 make 4294967296.
        const int64_t size =
            static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
        found->push_back(
            {std::move(name), attributes, size,
             DosDateTime(LocalTimeFromUnix(win32::UnixFromFileTime(data.ftLastWriteTime)))});
      }))
    return kDosPathNotFound;
  // The order is by byte value, so "B.TXT" comes before "a.txt". FindFileNames sorts the same way.
  std::sort(found->begin(), found->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

int FindFileNames(std::string_view pattern, uint8_t allowed, std::vector<std::string>* names) {
  names->clear();
  if (!ForEachMatch(pattern, allowed, [&](const WIN32_FIND_DATAW&, std::string name) {
        names->push_back(std::move(name));
      }))
    return kDosPathNotFound;
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace veldc::platform
