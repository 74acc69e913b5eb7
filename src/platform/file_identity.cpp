#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/path.h"

namespace veldc::platform {

bool NamesOpenFile(const File& file, std::string_view dosPath) {
  if (!file.IsOpen()) return false;
  struct stat opened;
  if (fstat(file.Descriptor(), &opened) != 0 || opened.st_nlink == 0) return false;
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return false;
  struct stat named;
  if (stat(resolved.path.c_str(), &named) != 0) return false;
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace veldc::platform
