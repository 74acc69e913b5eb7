#include "platform/file_identity.h"

#include <windows.h>

#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/win32/host.h"

// A file is its volume's serial number and its index on that volume.

namespace veldc::platform {
namespace {

FileIdentity IdentityOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) == 0) return {};
  FileIdentity id;
  id.exists = true;
  id.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  id.regular = !id.directory && GetFileType(h) == FILE_TYPE_DISK;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return id;
}

FileIdentity IdentityOfHostPath(const std::string& hostPath) {
  if (hostPath.empty()) return {};
  // No access asked for: only the file's information is read, whatever its sharing.
  HANDLE h = CreateFileW(win32::Widen(hostPath).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    FileIdentity id;
    const DWORD e = GetLastError();
    id.missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    return id;
  }
  FileIdentity id = IdentityOfHandle(h);
  CloseHandle(h);
  return id;
}

// 100-nanosecond ticks since 1601 as seconds and nanoseconds.
void SplitTicks(LARGE_INTEGER ticks, int64_t* seconds, int32_t* nanos) {
  const int64_t t = ticks.QuadPart;
  *seconds = t / 10'000'000;
  *nanos = static_cast<int32_t>((t % 10'000'000) * 100);
}

// NTFS and ReFS on a local disk: FAT keeps no change time and a directory's write time
// there is not kept at every change; a share's times come through the client's cache.
bool KeepsDirectoryTimes(HANDLE h) {
  FILE_REMOTE_PROTOCOL_INFO remote{};
  if (GetFileInformationByHandleEx(h, FileRemoteProtocolInfo, &remote, sizeof remote) != 0)
    return false;
  wchar_t name[MAX_PATH + 1] = {};
  if (GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1) ==
      0)
    return false;
  return lstrcmpiW(name, L"NTFS") == 0 || lstrcmpiW(name, L"ReFS") == 0;
}

ChangeStamp StampOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandle(h, &info) == 0 ||
      GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) == 0)
    return {};
  ChangeStamp stamp;
  stamp.valid = KeepsDirectoryTimes(h);
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  SplitTicks(basic.LastWriteTime, &stamp.modifiedSeconds, &stamp.modifiedNanos);
  SplitTicks(basic.ChangeTime, &stamp.changedSeconds, &stamp.changedNanos);
  return stamp;
}

}  // namespace

ChangeStamp StampOf(std::string_view dosPath) {
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error != 0 || written.path.empty()) return {};
  HANDLE h = CreateFileW(win32::Widen(written.path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  ChangeStamp stamp = StampOfHandle(h);
  CloseHandle(h);
  return stamp;
}

int TouchFile(std::string_view) {
  // SetFileTime takes the time from the caller's clock, not the one the file system
  // stamps its changes with, so the two cannot be compared.
  return kDosInvalidFunction;
}

FileIdentity IdentityAsWritten(std::string_view dosPath) {
  ResolvedPath written = PathAsWritten(dosPath);
  if (written.error != 0) return {};
  return IdentityOfHostPath(written.path);
}

FileIdentity IdentityOf(std::string_view dosPath) {
  return IdentityAsWritten(dosPath);
}

FileIdentity IdentityOfOpen(const File& file) {
  if (!file.IsOpen()) return {};
  return IdentityOfHandle(win32::HandleOf(file.Descriptor()));
}

bool SameFileIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool NamesOpenFile(const File& file, std::string_view dosPath) {
  FileIdentity opened = IdentityOfOpen(file);
  return opened.exists && SameFileIdentity(opened, IdentityOf(dosPath));
}

}  // namespace veldc::platform
