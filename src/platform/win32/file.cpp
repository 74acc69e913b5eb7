#include "platform/file.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/win32/host.h"

// Files through the Win32 API, where the DOS sharing modes and region locks are the
// host's own: a sharing mode is the share access of CreateFileW, and a region lock is
// LockFileEx's. Every open also lets others delete and rename the file, as the POSIX
// side does, so that a replaced stock or index file never fails because a reader has it
// open. The descriptor is a C runtime one standing for the handle.

namespace veldc::platform {
namespace {

HANDLE H(int fd) {
  return win32::HandleOf(fd);
}

DWORD ShareAccess(Share share) {
  switch (share) {
    case Share::kDenyAll:
      return FILE_SHARE_DELETE;
    case Share::kDenyWrite:
      return FILE_SHARE_READ | FILE_SHARE_DELETE;
    case Share::kDenyRead:
      return FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Share::kDenyNone:
    case Share::kCompatibility:
      break;
  }
  return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

OVERLAPPED At(int64_t position) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  return ov;
}

int LastDosError() {
  return win32::DosErrorFromWin32(GetLastError());
}

}  // namespace

int File::Open(std::string_view dosPath, OpenMode mode) {
  Close();
  denial_ = Denial::kNone;
  ResolvedPath resolved = mode.create == Create::kExclusive && mode.nameIsNew
                              ? InResolvedDirectory(dosPath)
                              : ResolvePath(dosPath);
  if (resolved.error != 0) return resolved.error;

  DWORD access = 0;
  switch (mode.access) {
    case Access::kRead:
      access = GENERIC_READ;
      break;
    case Access::kWrite:
      // Readable as well when it names a sharing mode, as on the POSIX side (whose
      // share locks need a readable descriptor): callers read back what such an open
      // has appended. Another open that denies reading therefore refuses it.
      access = mode.share == Share::kCompatibility ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
      break;
    case Access::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  DWORD disposition = OPEN_EXISTING;
  if (mode.create == Create::kIfMissing || mode.create == Create::kTruncate)
    disposition = OPEN_ALWAYS;
  if (mode.create == Create::kExclusive) disposition = CREATE_NEW;

  const std::wstring wide = win32::Widen(resolved.path);
  HANDLE h = CreateFileW(wide.c_str(), access, ShareAccess(mode.share), nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    switch (e) {
      case ERROR_SHARING_VIOLATION:
        denial_ = Denial::kSharing;
        return kDosAccessDenied;
      case ERROR_WRITE_PROTECT:
        denial_ = Denial::kReadOnlyDisk;
        return kDosAccessDenied;
      case ERROR_ACCESS_DENIED: {
        const DWORD a = GetFileAttributesW(wide.c_str());
        denial_ = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? Denial::kDirectory
                      : Denial::kPermission;
        return kDosAccessDenied;
      }
      case ERROR_FILE_NOT_FOUND: {
        const std::string dir = DirectoryPart(resolved.path);
        if (!dir.empty() &&
            GetFileAttributesW(win32::Widen(dir).c_str()) == INVALID_FILE_ATTRIBUTES)
          return kDosPathNotFound;
        return kDosFileNotFound;
      }
      default:
        return win32::DosErrorFromWin32(e);
    }
  }
  // The sharing check is over once CreateFileW returned: emptying the file now cannot
  // cut into another program's open.
  if (mode.create == Create::kTruncate) {
    FILE_END_OF_FILE_INFO end{};
    if (SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end) == 0) {
      const int rc = LastDosError();
      CloseHandle(h);
      return rc;
    }
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                 _O_BINARY | (mode.access == Access::kRead ? _O_RDONLY : 0));
  if (fd < 0) {
    CloseHandle(h);
    return kDosTooManyOpenFiles;
  }
  fd_ = fd;
  readOnly_ = mode.access == Access::kRead;
  appends_ = mode.append;
  streams_ = GetFileType(h) != FILE_TYPE_DISK;
  pos_ = 0;
  hostPos_ = 0;
  hostPath_ = resolved.path;
  return 0;
}

int File::Close() {
  if (fd_ < 0) return 0;
  const int rc = _close(fd_) == 0 ? 0 : kDosBadHandle;
  fd_ = -1;
  locks_.clear();
  return rc;
}

bool File::SyncHostPosition() const {
  // Reads and writes name their position; only an append leaves it to be asked.
  if (pos_ >= 0) return true;
  LARGE_INTEGER zero{}, now{};
  if (SetFilePointerEx(H(fd_), zero, &now, FILE_CURRENT) == 0) return false;
  pos_ = hostPos_ = now.QuadPart;
  return true;
}

int File::Read(void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kDosBadHandle;
  if (!streams_ && !SyncHostPosition()) return LastDosError();
  auto* p = static_cast<char*>(buffer);
  while (*got < count) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - *got, 1u << 30));
    DWORD n = 0;
    BOOL ok;
    if (streams_) {
      ok = ReadFile(H(fd_), p + *got, want, &n, nullptr);
    } else {
      OVERLAPPED ov = At(pos_);
      ok = ReadFile(H(fd_), p + *got, want, &n, &ov);
    }
    if (!ok) {
      const DWORD e = GetLastError();
      if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) break;
      if (e == ERROR_LOCK_VIOLATION) return kDosLockViolation;
      return e == ERROR_READ_FAULT || e == ERROR_CRC ? kDosReadFault : win32::DosErrorFromWin32(e);
    }
    if (n == 0) break;
    *got += n;
    if (!streams_) {
      pos_ += n;
      hostPos_ = pos_;
      if (n < want) break;
    }
  }
  return 0;
}

int File::Write(const void* buffer, size_t count, size_t* written) {
  size_t done = 0;
  if (written != nullptr) *written = 0;
  if (fd_ < 0) return kDosBadHandle;
  if (!streams_ && !appends_ && !SyncHostPosition()) return LastDosError();
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    DWORD n = 0;
    BOOL ok;
    if (streams_) {
      ok = WriteFile(H(fd_), p + done, want, &n, nullptr);
    } else {
      // All ones: at the end of the file, wherever another program has left it.
      OVERLAPPED ov = appends_ ? OVERLAPPED{} : At(pos_ + static_cast<int64_t>(done));
      if (appends_) ov.Offset = ov.OffsetHigh = 0xFFFFFFFFu;
      ok = WriteFile(H(fd_), p + done, want, &n, &ov);
    }
    if (!ok || n == 0) {
      const DWORD e = ok ? ERROR_DISK_FULL : GetLastError();
      if (written != nullptr) *written = done;
      if (!streams_) {
        if (!appends_) pos_ += static_cast<int64_t>(done);
        if (appends_) pos_ = -1;
        hostPos_ = pos_;
      }
      if (e == ERROR_LOCK_VIOLATION) return kDosLockViolation;
      if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) return kDosDiskFull;
      return e == ERROR_WRITE_FAULT ? kDosWriteFault : win32::DosErrorFromWin32(e);
    }
    done += n;
  }
  return WriteDone(done, written);
}

int File::SeekToEnd(int64_t* position) {
  if (fd_ < 0) return kDosBadHandle;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(H(fd_), &size) == 0) return LastDosError();
  pos_ = hostPos_ = size.QuadPart;
  if (position != nullptr) *position = size.QuadPart;
  return 0;
}

int64_t File::Position() const {
  if (fd_ < 0) return -1;
  if (pos_ < 0 && !SyncHostPosition()) return -1;
  return pos_;
}

int File::Size(int64_t* size) const {
  *size = 0;
  if (fd_ < 0) return kDosBadHandle;
  LARGE_INTEGER s{};
  if (GetFileSizeEx(H(fd_), &s) == 0) return LastDosError();
  *size = s.QuadPart;
  return 0;
}

int File::ModifiedTime(int64_t* unixSeconds) const {
  *unixSeconds = 0;
  if (fd_ < 0) return kDosBadHandle;
  FILETIME written{};
  if (GetFileTime(H(fd_), nullptr, nullptr, &written) == 0) return LastDosError();
  *unixSeconds = win32::UnixFromFileTime(written);
  return 0;
}

int File::Truncate(int64_t size) {
  if (fd_ < 0) return kDosBadHandle;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (SetFileInformationByHandle(H(fd_), FileEndOfFileInfo, &end, sizeof end) == 0)
    return LastDosError();
  return 0;
}

int File::Commit() {
  if (fd_ < 0) return kDosBadHandle;
  if (FlushFileBuffers(H(fd_)) == 0 && GetLastError() != ERROR_INVALID_HANDLE)
    return LastDosError();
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
  OVERLAPPED ov = At(offset);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (readOnly_ ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
  if (LockFileEx(H(fd_), flags, 0, length, 0, &ov) == 0) {
    const DWORD e = GetLastError();
    return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? kDosLockViolation
                                                              : win32::DosErrorFromWin32(e);
  }
  locks_.emplace_back(offset, length);
  return 0;
}

int File::UnlockRegion(uint32_t offset, uint32_t length) {
  if (fd_ < 0) return kDosBadHandle;
  auto it = std::find(locks_.begin(), locks_.end(), std::make_pair(offset, length));
  if (it == locks_.end()) return kDosLockViolation;
  // A region the host did not release is still held: it stays listed, so that the
  // caller can release it again (or close the file).
  OVERLAPPED ov = At(offset);
  if (UnlockFileEx(H(fd_), 0, length, 0, &ov) == 0) return LastDosError();
  locks_.erase(it);
  return 0;
}

FileStatus StatFile(std::string_view dosPath) {
  FileStatus status;
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return status;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(win32::Widen(resolved.path).c_str(), GetFileExInfoStandard, &data) == 0)
    return status;
  status.exists = true;
  status.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.size = static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  status.dosDateTime =
      DosDateTime(LocalTimeFromUnix(win32::UnixFromFileTime(data.ftLastWriteTime)));
  return status;
}

int RemoveFile(std::string_view dosPath) {
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return resolved.error;
  if (DeleteFileW(win32::Widen(resolved.path).c_str()) == 0) return LastDosError();
  return 0;
}

namespace {

int Move(std::string_view fromDosPath, const ResolvedPath& to, DWORD flags) {
  ResolvedPath from = ResolvePath(fromDosPath);
  if (from.error != 0) return from.error;
  if (to.error != 0) return to.error;
  if (MoveFileExW(win32::Widen(from.path).c_str(), win32::Widen(to.path).c_str(), flags) == 0)
    return LastDosError();
  return 0;
}

}  // namespace

int RenameFile(std::string_view fromDosPath, std::string_view toDosPath) {
  // DOS never replaces an existing file by a rename, and neither does MoveFileExW
  // without MOVEFILE_REPLACE_EXISTING.
  return Move(fromDosPath, ResolvePath(toDosPath), 0);
}

int RenameFileToNewName(std::string_view fromDosPath, std::string_view toDosPath) {
  return Move(fromDosPath, InResolvedDirectory(toDosPath), 0);
}

namespace {

// The rename of the open source over the target with POSIX semantics: a target that
// another program has open (allowing deletion, as every open here does) is replaced all
// the same, and that program goes on reading the old file. Windows 10 1607 and later.
// FileRenameInfoEx, which MinGW's headers name only for a later _WIN32_WINNT.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool ReplaceWithPosixSemantics(const std::wstring& from, const std::wstring& to) {
  HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const size_t nameBytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(to.begin(), to.end(), info->FileName);
  const BOOL ok =
      SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()));
  if (ok) FlushFileBuffers(h);
  CloseHandle(h);
  return ok != 0;
}

}  // namespace

Replacement ReplaceFile(std::string_view fromDosPath, std::string_view toDosPath) {
  Replacement result;
  ResolvedPath from = ResolvePath(fromDosPath);
  ResolvedPath to = ResolvePath(toDosPath);
  result.error = from.error != 0 ? from.error : to.error;
  if (result.error != 0) return result;
  // The full target name: the rename information takes no name relative to the
  // current directory. Both ways write the rename through to disk before returning.
  const std::wstring target = win32::Widen(AbsoluteHostPath(to.path));
  if (!ReplaceWithPosixSemantics(win32::Widen(from.path), target)) {
    // Older hosts: one rename that replaces the target (the file system's own, atomic).
    result.error = Move(fromDosPath, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (result.error != 0) return result;
  }
  result.replaced = true;
  return result;
}

Replacement ReplaceHeldFile(std::string_view fromDosPath, std::string_view toDosPath, File* held) {
  Replacement result = ReplaceFile(fromDosPath, toDosPath);
  if (result.replaced || result.error != kDosAccessDenied || held == nullptr || !held->IsOpen())
    return result;
  held->Close();
  return ReplaceFile(fromDosPath, toDosPath);
}

}  // namespace veldc::platform
