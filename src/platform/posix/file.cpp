#include "platform/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"

namespace veldc::platform {
namespace {

// Files past 2 GiB and the share bytes at 2^40 need 64-bit offsets on every host; a
// 32-bit one gets them from _FILE_OFFSET_BITS=64, which the build sets.
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits: build with _FILE_OFFSET_BITS=64");

// DOS sharing modes between processes, emulated with open-file-description locks.
//
// Four bytes far beyond any offset a DOS program can lock stand for "open with read
// access", "open with write access", "denies read" and "denies write". Every open that
// names a sharing mode takes a shared (read) lock on the bytes that describe it, and
// only then asks the kernel whether another open holds one of the bytes it conflicts
// with (F_OFD_GETLK with a write-lock probe reports any other holder). Whatever the
// interleaving of two conflicting opens, the later of the two checks sees the other's
// lock, so both can fail but both can never succeed; the callers retry.
//
// Why OFD locks and not classic POSIX record locks: POSIX locks belong to the process,
// so a second open of the same file in the same process would not conflict, and
// closing any descriptor of the file would drop all of the process's locks on it. OFD
// locks belong to the open file description: each File is its own sharer, as each DOS
// handle is, and its locks go exactly when it is closed. Descriptors are opened
// close-on-exec so that a child program never inherits (and keeps alive) a lock.
constexpr off_t kShareBase = off_t{1} << 40;

int SetLock(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return kDosLockViolation;
  return DosErrorFromErrno(errno);
}

// 0 when no open other than fd holds a lock on one of the bytes, 5 when one does, and
// the host's error when the kernel cannot say: a check that failed grants nothing.
int HeldElsewhere(int fd, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
    const int rc = DosErrorFromErrno(errno);
    return rc != 0 ? rc : kDosWriteFault;
  }
  return fl.l_type != F_UNLCK ? kDosAccessDenied : 0;
}

int ApplySharing(int fd, Access access, Share share) {
  if (share == Share::kCompatibility) return 0;
  bool reads = access != Access::kWrite;
  bool writes = access != Access::kRead;
  bool deniesRead = share == Share::kDenyRead || share == Share::kDenyAll;
  bool deniesWrite = share == Share::kDenyWrite || share == Share::kDenyAll;
  // Bit i stands for the share byte kShareBase + i: the bytes this open claims, and
  // the bytes whose holders it conflicts with.
  const unsigned mine =
      (reads ? 1u : 0u) | (writes ? 2u : 0u) | (deniesRead ? 4u : 0u) | (deniesWrite ? 8u : 0u);
  const unsigned conflicting =
      (reads ? 4u : 0u) | (writes ? 8u : 0u) | (deniesRead ? 1u : 0u) | (deniesWrite ? 2u : 0u);
  // Neighbouring bytes go in one call: a lock or a test over a range is the same as one
  // per byte, since every share lock is a read lock and a test looks for any holder.
  auto forEachRun = [](unsigned bits, auto&& f) {
    for (unsigned i = 0; i < 4;) {
      if ((bits >> i & 1u) == 0) {
        ++i;
        continue;
      }
      unsigned j = i;
      while (j < 4 && (bits >> j & 1u) != 0) ++j;
      if (!f(kShareBase + i, static_cast<off_t>(j - i))) return false;
      i = j;
    }
    return true;
  };
  int rc = 0;
  if (deniesRead && deniesWrite && writes) {
    // Denying everything conflicts with every other open that names a sharing mode,
    // and each of those holds one of the four bytes: one exclusive lock over all four
    // both claims them and tests them. (It needs a writable descriptor.)
    rc = SetLock(fd, F_WRLCK, kShareBase, 4);
    return rc == kDosLockViolation ? kDosAccessDenied : rc;
  }
  forEachRun(mine, [&](off_t start, off_t length) {
    rc = SetLock(fd, F_RDLCK, start, length);
    return rc == 0;
  });
  if (rc != 0) return rc == kDosLockViolation ? kDosAccessDenied : rc;
  forEachRun(conflicting, [&](off_t start, off_t length) {
    rc = HeldElsewhere(fd, start, length);
    return rc == 0;
  });
  return rc;
}

}  // namespace

namespace {

Denial DenialOf(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return Denial::kPermission;
    case EROFS:
      return Denial::kReadOnlyDisk;
    case EISDIR:
      return Denial::kDirectory;
    default:
      // A busy file (ETXTBSY, EBUSY) may come free, as a sharing conflict does.
      return Denial::kSharing;
  }
}

}  // namespace

int File::Open(std::string_view dosPath, OpenMode mode) {
  Close();
  denial_ = Denial::kNone;
  // A file that opens under its name as written is the one the lookup would find; only
  // a name that does not is looked up. An exclusive create must not find one at all, so
  // it is looked up first.
  const bool exclusive = mode.create == Create::kExclusive;
  ResolvedPath resolved = exclusive ? ResolvedPath{} : PathAsWritten(dosPath);
  if (exclusive && mode.nameIsNew) {
    resolved = InResolvedDirectory(dosPath);
    if (resolved.error != 0) return resolved.error;
  }

  // Share locks are read locks, which need a readable descriptor: a write-only open
  // that names a sharing mode is opened for reading too.
  int flags = O_CLOEXEC;
  switch (mode.access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kWrite:
      flags |= mode.share == Share::kCompatibility ? O_WRONLY : O_RDWR;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (mode.create == Create::kIfMissing || mode.create == Create::kTruncate) flags |= O_CREAT;
  if (mode.create == Create::kExclusive) flags |= O_CREAT | O_EXCL;
  if (mode.append) flags |= O_APPEND;

  int fd = -1;
  bool writtenMissing = false;  // the name as written was just tried and is not there
  if (!exclusive && resolved.error == 0 && !resolved.path.empty()) {
    // Without O_CREAT: a file may be created only under the name the lookup gives.
    fd = ::open(resolved.path.c_str(), flags & ~O_CREAT, 0666);
    writtenMissing = fd < 0 && errno == ENOENT;
  }
  if (fd < 0) {
    if (!(exclusive && mode.nameIsNew)) {
      resolved = ResolvePath(dosPath, writtenMissing);
      if (resolved.error != 0) return resolved.error;
      // Nothing of that name ignoring case either: without creating, it is missing.
      if (writtenMissing && !resolved.exists && (flags & O_CREAT) == 0) return kDosFileNotFound;
    }
    fd = ::open(resolved.path.c_str(), flags, 0666);
  }
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) {
      // A missing directory on the way is "path not found", as DOS says it.
      std::string dir = DirectoryPart(resolved.path);
      struct stat st;
      if (!dir.empty() && stat(dir.c_str(), &st) != 0) return kDosPathNotFound;
      return kDosFileNotFound;
    }
    int rc = DosErrorFromErrno(err);
    if (rc == kDosAccessDenied) denial_ = DenialOf(err);
    return rc;
  }
  // A directory cannot be opened for writing at all; one opened for reading is refused
  // here.
  struct stat st;
  if ((flags & O_ACCMODE) == O_RDONLY && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    denial_ = Denial::kDirectory;
    return kDosAccessDenied;
  }
  int rc = ApplySharing(fd, mode.access, mode.share);
  if (rc == kDosAccessDenied) denial_ = Denial::kSharing;
  if (rc == 0 && mode.create == Create::kTruncate && ftruncate(fd, 0) != 0)
    rc = DosErrorFromErrno(errno);
  if (rc != 0) {
    ::close(fd);
    return rc;
  }
  fd_ = fd;
  readOnly_ = (flags & O_ACCMODE) == O_RDONLY;
  appends_ = mode.append;
  streams_ = false;
  pos_ = 0;
  hostPos_ = 0;
  hostPath_ = resolved.path;
  return 0;
}

int File::Close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_) == 0 ? 0 : DosErrorFromErrno(errno);
  fd_ = -1;
  locks_.clear();
  return rc;
}

bool File::SyncHostPosition() const {
  if (pos_ < 0) {
    // Not known since an appending write: the host's is the one.
    off_t p = lseek(fd_, 0, SEEK_CUR);
    if (p < 0) return false;
    pos_ = hostPos_ = p;
    return true;
  }
  if (hostPos_ == pos_) return true;
  if (lseek(fd_, static_cast<off_t>(pos_), SEEK_SET) < 0) return false;
  hostPos_ = pos_;
  return true;
}

int File::Read(void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kDosBadHandle;
  auto* p = static_cast<char*>(buffer);
  if (!streams_ && pos_ < 0 && !SyncHostPosition()) return DosErrorFromErrno(errno);
  while (*got < count) {
    ssize_t n;
    if (streams_) {
      n = ::read(fd_, p + *got, count - *got);
    } else {
      n = ::pread(fd_, p + *got, count - *got, static_cast<off_t>(pos_));
      if (n < 0 && errno == ESPIPE) {
        // A pipe or a device: it has no positions to keep.
        streams_ = true;
        continue;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EIO ? kDosReadFault : DosErrorFromErrno(errno);
    }
    if (n == 0) break;
    *got += static_cast<size_t>(n);
    if (!streams_) {
      pos_ += n;
      // A file that has positions gives less than asked only at its end.
      if (static_cast<size_t>(n) < count - (*got - static_cast<size_t>(n))) break;
    }
  }
  return 0;
}

int File::Write(const void* buffer, size_t count, size_t* written) {
  size_t done = 0;
  if (written != nullptr) *written = 0;
  if (fd_ < 0) return kDosBadHandle;
  if (!streams_ && !appends_ && !SyncHostPosition()) {
    if (errno != ESPIPE) return DosErrorFromErrno(errno);
    streams_ = true;
  }
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written != nullptr) *written = done;
      if (!streams_ && !appends_) pos_ = hostPos_ = -1;
      return errno == EIO ? kDosWriteFault : DosErrorFromErrno(errno);
    }
    if (n == 0) {
      if (written != nullptr) *written = done;
      if (!streams_ && !appends_) pos_ = hostPos_ = -1;
      return kDosDiskFull;
    }
    done += static_cast<size_t>(n);
  }
  return WriteDone(done, written);
}

int File::SeekToEnd(int64_t* position) {
  if (fd_ < 0) return kDosBadHandle;
  off_t p = lseek(fd_, 0, SEEK_END);
  if (p < 0) return DosErrorFromErrno(errno);
  pos_ = hostPos_ = p;
  if (position != nullptr) *position = p;
  return 0;
}

int64_t File::Position() const {
  if (fd_ < 0) return -1;
  if (streams_) return lseek(fd_, 0, SEEK_CUR);
  if (pos_ < 0 && !SyncHostPosition()) return -1;
  return pos_;
}

int File::Size(int64_t* size) const {
  *size = 0;
  if (fd_ < 0) return kDosBadHandle;
  struct stat st;
  if (fstat(fd_, &st) != 0) return DosErrorFromErrno(errno);
  *size = st.st_size;
  return 0;
}

int File::ModifiedTime(int64_t* unixSeconds) const {
  *unixSeconds = 0;
  if (fd_ < 0) return kDosBadHandle;
  struct stat st;
  if (fstat(fd_, &st) != 0) return DosErrorFromErrno(errno);
  *unixSeconds = static_cast<int64_t>(st.st_mtime);
  return 0;
}

int File::Truncate(int64_t size) {
  if (fd_ < 0) return kDosBadHandle;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return DosErrorFromErrno(errno);
  return 0;
}

int File::Commit() {
  if (fd_ < 0) return kDosBadHandle;
  if (fsync(fd_) != 0 && errno != EINVAL) return DosErrorFromErrno(errno);
  return 0;
}

int File::LockRegion(uint32_t offset, uint32_t length) {
  if (fd_ < 0) return kDosBadHandle;
  if (length == 0) return 0;
  for (const auto& held : locks_) {
    // One handle may not lock a region that overlaps one it already holds.
    if (offset < uint64_t{held.first} + held.second && held.first < uint64_t{offset} + length)
      return kDosLockViolation;
  }
  // A read-only open can only take a shared lock; it still conflicts with every writer.
  short type = readOnly_ ? F_RDLCK : F_WRLCK;
  int rc = SetLock(fd_, type, static_cast<off_t>(offset), static_cast<off_t>(length));
  if (rc != 0) return rc;
  locks_.emplace_back(offset, length);
  return 0;
}

int File::UnlockRegion(uint32_t offset, uint32_t length) {
  if (fd_ < 0) return kDosBadHandle;
  auto it = std::find(locks_.begin(), locks_.end(), std::make_pair(offset, length));
  if (it == locks_.end()) return kDosLockViolation;
  // A region the kernel did not release is still held: it stays listed, so that the
  // caller can release it again (or close the file).
  int rc = SetLock(fd_, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length));
  if (rc == 0) locks_.erase(it);
  return rc;
}

FileStatus StatFile(std::string_view dosPath) {
  FileStatus status;
  struct stat st;
  // A file found under the name as written is the one the lookup would find.
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error != 0 || written.path.empty() || stat(written.path.c_str(), &st) != 0) {
    ResolvedPath resolved = ResolvePath(dosPath);
    if (resolved.error != 0) return status;
    if (stat(resolved.path.c_str(), &st) != 0) return status;
  }
  status.exists = true;
  status.directory = S_ISDIR(st.st_mode);
  status.readOnly = (st.st_mode & S_IWUSR) == 0;
  status.size = st.st_size;
  status.dosDateTime = DosDateTime(LocalTimeFromUnix(st.st_mtime));
  return status;
}

int RemoveFile(std::string_view dosPath) {
  // A name that exists as written is the one the lookup would find.
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error == 0 && !written.path.empty() && ::unlink(written.path.c_str()) == 0) return 0;
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return resolved.error;
  if (::unlink(resolved.path.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

namespace {

int RenameResolved(const ResolvedPath& from, const ResolvedPath& to) {
  if (from.error != 0) return from.error;
  if (to.error != 0) return to.error;
  // DOS never replaces an existing file by a rename.
  if (renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) != 0)
    return DosErrorFromErrno(errno);
  ForgetKnownDirectoriesUnder(from.path);
  return 0;
}

}  // namespace

int RenameFile(std::string_view fromDosPath, std::string_view toDosPath) {
  return RenameResolved(ResolvePath(fromDosPath), ResolvePath(toDosPath));
}

int RenameFileToNewName(std::string_view fromDosPath, std::string_view toDosPath) {
  return RenameResolved(ResolvePath(fromDosPath), InResolvedDirectory(toDosPath));
}

Replacement ReplaceFile(std::string_view fromDosPath, std::string_view toDosPath) {
  Replacement result;
  ResolvedPath from = ResolvePath(fromDosPath);
  ResolvedPath to = ResolvePath(toDosPath);
  result.error = from.error != 0 ? from.error : to.error;
  if (result.error != 0) return result;
  if (::rename(from.path.c_str(), to.path.c_str()) != 0) {
    result.error = DosErrorFromErrno(errno);
    return result;
  }
  result.replaced = true;
  ForgetKnownDirectoriesUnder(from.path);
  ForgetKnownDirectoriesUnder(to.path);
  // The new name is durable only once the directory itself is on disk.
  std::string dir = DirectoryPart(to.path);
  int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    result.error = DosErrorFromErrno(errno);
    return result;
  }
  if (fsync(dirFd) != 0 && errno != EINVAL) result.error = DosErrorFromErrno(errno);
  ::close(dirFd);
  return result;
}

// A rename replaces an open file here.
Replacement ReplaceHeldFile(std::string_view fromDosPath, std::string_view toDosPath, File*) {
  return ReplaceFile(fromDosPath, toDosPath);
}

}  // namespace veldc::platform
