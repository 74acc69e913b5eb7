/*
 * Tells whether two names, or a name and an open file, lead to the same file by comparing device
 * and inode. Both numbers are needed, since an inode number is unique only within its file system.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/path.h"

namespace veldc::platform {

bool NamesOpenFile(const File& file, std::string_view dosPath) {
  if (!file.IsOpen()) return false;
  struct stat opened;
  // A link count of 0 means the open file has been deleted, so no name can lead to it.
  if (fstat(file.Descriptor(), &opened) != 0 || opened.st_nlink == 0) return false;
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return false;
  struct stat named;
  if (stat(resolved.path.c_str(), &named) != 0) return false;
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool NameSameFile(std::string_view dosPathA, std::string_view dosPathB) {
  ResolvedPath a = ResolvePath(dosPathA);
  ResolvedPath b = ResolvePath(dosPathB);
  if (a.error != 0 || b.error != 0) return false;
  struct stat sa, sb;
  if (stat(a.path.c_str(), &sa) != 0 || stat(b.path.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace veldc::platform
