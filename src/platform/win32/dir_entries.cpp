/*
 * Lists one directory level, handing each name and its type to a visitor in the order the host
 * returns them. The visitor ends the listing by returning false, which still counts as success. A
 * false result means the listing could not be started, with the reason in errno.
 */
#include "platform/dir_entries.h"

#include <windows.h>

#include <cerrno>

#include "platform/path.h"
#include "platform/win32/host.h"

namespace veldc::platform {
namespace {

EntryType TypeOf(const WIN32_FIND_DATAW& data) {
  // Tested first, since a junction or directory link carries both bits: 0x410 gives kLink. Taken
  // for a directory, it could lead a recursive caller in circles.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryType::kLink;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryType::kDirectory;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryType::kOther;
  return EntryType::kRegular;
}

}  // namespace

bool ForEachDirectoryEntry(const std::string& hostDir,
                           const std::function<bool(std::string_view, EntryType)>& visit) {
  const std::string pattern = WithTrailingSeparator(hostDir.empty() ? "." : hostDir) + "*";
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(win32::Widen(pattern).c_str(), FindExInfoBasic, &data,
                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // An empty directory has "." at least; no file at all means no directory.
    errno = e == ERROR_ACCESS_DENIED ? EACCES : (e == ERROR_DIRECTORY ? ENOTDIR : ENOENT);
    return false;
  }
  do {
    const std::string name = win32::Narrow(data.cFileName);
    // In a do-while, continue goes to the condition, so the search still advances.
    if (name == "." || name == "..") continue;
    if (!visit(name, TypeOf(data))) break;
  } while (FindNextFileW(h, &data) != 0);
  FindClose(h);
  return true;
}

}  // namespace veldc::platform
