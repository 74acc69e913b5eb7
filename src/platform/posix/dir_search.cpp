/*
 * Expands a DOS wildcard pattern into the regular files of one directory, sorted by name. Both
 * searches split the pattern into directory and mask, collect matching names through
 * ListPatternDirectory, and then use the host directory it gives back to build paths for stat.
 * FindFiles also reports attributes, size and time, while FindFileNames needs only names.
 */
#include "platform/dir_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/clock.h"
#include "platform/dir_entries.h"
#include "platform/dos_error.h"
#include "platform/path.h"

namespace veldc::platform {

namespace {

// The host directory of a pattern, found as written when it is there and looked up
// only when not; false when it does not exist. `visit` sees each entry.
bool ListPatternDirectory(std::string_view pattern, std::string* hostDir,
                          const std::function<bool(std::string_view, EntryType)>& visit) {
  const std::string dir = DirectoryPart(pattern);
  // A pattern with no directory, such as "*.txt", searches the current one.
  const std::string_view dosDir = dir.empty() ? std::string_view(".") : std::string_view(dir);
  ResolvedPath written = PathAsWritten(dosDir);
  if (written.error == 0 && !written.path.empty()) {
    *hostDir = WithTrailingSeparator(written.path);
    if (ForEachDirectoryEntry(*hostDir, visit)) return true;
    // The listing fails only at opening, before any entry is visited, so the second listing below
    // cannot add names twice. Errors other than a missing directory, such as denied access, end
    // the search here.
    if (errno != ENOENT && errno != ENOTDIR) return false;
  }
  ResolvedPath resolved = ResolvePath(dosDir);
  if (resolved.error != 0) return false;
  *hostDir = WithTrailingSeparator(resolved.path);
  return ForEachDirectoryEntry(*hostDir, visit);
}

}  // namespace

// A directory without a match gives 0 and an empty list; only a directory that cannot be listed is
// an error.
int FindFiles(std::string_view pattern, uint8_t allowed, std::vector<DirEntry>* found) {
  found->clear();
  const std::string mask = NamePart(pattern);
  std::vector<std::string> names;
  std::string hostDir;
  if (!ListPatternDirectory(pattern, &hostDir, [&](std::string_view name, EntryType) {
        if (MatchesWildcard(mask, name)) names.emplace_back(name);
        return true;
      }))
    return kDosPathNotFound;
  for (std::string& name : names) {
    struct stat st;
    // stat follows links, so a link to a regular file is found, while a dangling link or a file
    // removed since the listing is skipped.
    if (stat((hostDir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    uint8_t attributes = kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    if (name[0] == '.') attributes |= kAttrHidden;
    // Hidden files need kAttrHidden in allowed; read-only files are returned whatever it holds.
    if ((attributes & kAttrHidden) && !(allowed & kAttrHidden)) continue;
    found->push_back(
        {std::move(name), attributes, st.st_size, DosDateTime(LocalTimeFromUnix(st.st_mtime))});
  }
  std::sort(found->begin(), found->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

// Spares the stat call for entries the directory already marks as regular, which makes it cheaper
// than FindFiles in large directories.
int FindFileNames(std::string_view pattern, uint8_t allowed, std::vector<std::string>* names) {
  names->clear();
  const std::string mask = NamePart(pattern);
  std::vector<std::string> unsure;  // entries whose type the directory does not say
  std::string hostDir;
  if (!ListPatternDirectory(pattern, &hostDir, [&](std::string_view name, EntryType type) {
        // The cheap test of the first character comes before the wildcard match.
        if (name[0] == '.' && !(allowed & kAttrHidden)) return true;
        if (!MatchesWildcard(mask, name)) return true;
        if (type == EntryType::kRegular)
          names->emplace_back(name);
        else if (type == EntryType::kUnknown || type == EntryType::kLink)
          unsure.emplace_back(name);  // what it leads to decides
        return true;
      }))
    return kDosPathNotFound;
  for (std::string& name : unsure) {
    struct stat st;
    if (stat((hostDir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names->push_back(std::move(name));
  }
  // Names resolved late were appended at the end, so sorting has to come after them. The order is
  // by byte value: "B" comes before "a".
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace veldc::platform
