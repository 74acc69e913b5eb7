#include "platform/file_identity.h"

#include <windows.h>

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

}  // namespace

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
