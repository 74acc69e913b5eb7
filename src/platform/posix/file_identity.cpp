#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

#include "platform/dos_error.h"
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

// Local file systems that set a directory's times at every change of its names. Network
// ones (NFS, SMB, FUSE) are left out: their clients cache attributes, so what is read here
// can miss another host's change.
bool KeepsDirectoryTimes(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x794C7630:  // overlayfs
      return true;
    default:
      return false;
  }
}

ChangeStamp StampOfStat(const struct stat& st, long fileSystemType) {
  ChangeStamp stamp;
  stamp.valid = KeepsDirectoryTimes(fileSystemType);
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  stamp.modifiedNanos = static_cast<int32_t>(st.st_mtim.tv_nsec);
  stamp.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
  stamp.changedNanos = static_cast<int32_t>(st.st_ctim.tv_nsec);
  return stamp;
}

// *found says whether the path led to anything.
ChangeStamp StampOfHostPath(const std::string& hostPath, bool* found) {
  struct stat st;
  struct statfs fs;
  *found = !hostPath.empty() && stat(hostPath.c_str(), &st) == 0;
  if (!*found) return {};
  // A device keeps its file system: the last one asked about is not asked again.
  static thread_local dev_t lastDevice = 0;
  static thread_local long lastType = 0;
  static thread_local bool known = false;
  if (!known || lastDevice != st.st_dev) {
    if (statfs(hostPath.c_str(), &fs) != 0) return {};
    lastDevice = st.st_dev;
    lastType = static_cast<long>(fs.f_type);
    known = true;
  }
  return StampOfStat(st, lastType);
}

}  // namespace

ChangeStamp StampOf(std::string_view dosPath) {
  bool found = false;
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error == 0) {
    ChangeStamp stamp = StampOfHostPath(written.path, &found);
    if (found) return stamp;
  }
  ResolvedPath resolved = ResolvePath(dosPath, true);
  if (resolved.error != 0 || !resolved.exists) return {};
  return StampOfHostPath(resolved.path, &found);
}

int TouchFile(std::string_view dosPath) {
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error != 0) return written.error;
  if (utimensat(AT_FDCWD, written.path.c_str(), nullptr, 0) != 0) return DosErrorFromErrno(errno);
  return 0;
}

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
