#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/path.h"

namespace veldc::platform {
namespace {

FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.directory = S_ISDIR(st.st_mode);
  id.regular = S_ISREG(st.st_mode);
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  return id;
}

FileIdentity IdentityOfHostPath(const std::string& hostPath) {
  struct stat st;
  if (hostPath.empty()) return {};
  if (stat(hostPath.c_str(), &st) != 0) {
    FileIdentity id;
    id.missing = errno == ENOENT || errno == ENOTDIR;
    return id;
  }
  return IdentityOfStat(st);
}

}  // namespace

FileIdentity IdentityAsWritten(std::string_view dosPath) {
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error != 0) return {};
  return IdentityOfHostPath(written.path);
}

FileIdentity IdentityOf(std::string_view dosPath) {
  // A name that exists as written is the one the case-blind lookup would pick.
  FileIdentity id = IdentityAsWritten(dosPath);
  if (id.exists) return id;
  ResolvedPath resolved = ResolvePath(dosPath, id.missing);
  if (resolved.error != 0 || !resolved.exists) return {};
  return IdentityOfHostPath(resolved.path);
}

FileIdentity IdentityOfOpen(const File& file) {
  struct stat st;
  if (!file.IsOpen() || fstat(file.Descriptor(), &st) != 0) return {};
  return IdentityOfStat(st);
}

bool SameFileIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool NamesOpenFile(const File& file, std::string_view dosPath) {
  // A file that still has a name is not a deleted one, so the name's file being this
  // one answers both questions.
  FileIdentity opened = IdentityOfOpen(file);
  return opened.exists && SameFileIdentity(opened, IdentityOf(dosPath));
}

}  // namespace veldc::platform
