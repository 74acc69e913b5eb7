/*
 * Lists the regular files of one directory that match a DOS wildcard, either with attributes, size
 * and time or as bare names. Both searches split the pattern into directory and mask, resolve the
 * directory to its host path, read it entry by entry and sort what they kept. The full search
 * calls stat on every name that matches, the name search only where the entry's type leaves the
 * question open.
 */
#include "platform/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"

namespace veldc::platform {

int FindFiles(std::string_view pattern, uint8_t allowed, std::vector<DirEntry>* found) {
  found->clear();
  std::string dir = DirectoryPart(pattern);
  std::string mask = NamePart(pattern);
  // A pattern without a directory part, such as *.TXT, searches the current directory.
  ResolvedPath resolved = ResolvePath(dir.empty() ? std::string_view(".") : std::string_view(dir));
  if (resolved.error != 0) return kDosPathNotFound;
  std::string hostDir = WithTrailingSeparator(resolved.path);
  DIR* d = opendir(hostDir.c_str());
  if (d == nullptr) return kDosPathNotFound;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!MatchesWildcard(mask, name)) continue;
    struct stat st;
    // stat follows links, so a link to a regular file is listed with its target's size and time; a
    // dangling link, or a file deleted since readdir, is skipped.
    if (stat((hostDir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    uint8_t attributes = kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    if (name[0] == '.') attributes |= kAttrHidden;
    if ((attributes & kAttrHidden) && !(allowed & kAttrHidden)) continue;
    found->push_back({name, attributes, st.st_size, DosDateTime(LocalTimeFromUnix(st.st_mtime))});
  }
  closedir(d);
  // Names compare byte by byte, so B.TXT comes before a.txt.
  std::sort(found->begin(), found->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

int FindFileNames(std::string_view pattern, uint8_t allowed, std::vector<std::string>* names) {
  names->clear();
  std::string dir = DirectoryPart(pattern);
  std::string mask = NamePart(pattern);
  ResolvedPath resolved = ResolvePath(dir.empty() ? std::string_view(".") : std::string_view(dir));
  if (resolved.error != 0) return kDosPathNotFound;
  std::string hostDir = WithTrailingSeparator(resolved.path);
  DIR* d = opendir(hostDir.c_str());
  if (d == nullptr) return kDosPathNotFound;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.' && !(allowed & kAttrHidden)) continue;
    if (!MatchesWildcard(mask, name)) continue;
    if (e->d_type != DT_REG) {
      // Unknown to the file system, or a link: what it leads to decides.
      struct stat st;
      // A directory or device is ruled out by its entry type alone, without a stat.
      if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
      if (stat((hostDir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    names->push_back(std::move(name));
  }
  closedir(d);
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace veldc::platform
