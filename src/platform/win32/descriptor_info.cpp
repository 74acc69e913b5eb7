/*
 * Sorts a descriptor into a kind and gives it numbers by which two descriptors can be compared.
 * DescribeDescriptor tries sockets first and leaves the rest to GetFileType; SameOpenFile then
 * compares two results. What identifies a descriptor depends on its kind: volume and index for a
 * disk file, the handle value for a pipe.
 */
#include "platform/descriptor_info.h"

#include <windows.h>

#include "platform/win32/handle_line.h"
#include "platform/win32/host.h"
#include "platform/win32/socket.h"

namespace veldc::platform {

DescriptorInfo DescribeDescriptor(int fd) {
  DescriptorInfo info;
  if (fd < 0) return info;
  // Sockets must be asked about first, because GetFileType reports them as FILE_TYPE_PIPE.
  if (win32::IsSocket(fd)) {
    info.kind = DescriptorKind::kSocket;
    info.inode = static_cast<uint64_t>(win32::AsSocket(fd));
    return info;
  }
  // A socket handle that Winsock refuses: still the caller's connection.
  if (win32::HandleLineOf(fd) != nullptr || !win32::HandleLineRefusal(fd).empty()) {
    info.kind = DescriptorKind::kSocket;
    info.inode = static_cast<uint64_t>(static_cast<unsigned>(fd));
    return info;
  }
  HANDLE h = win32::HandleOf(fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return info;
  DWORD mode = 0;
  switch (GetFileType(h)) {
    case FILE_TYPE_CHAR:
      // Every handle of the console is the one terminal.
      info.kind =
          GetConsoleMode(h, &mode) != 0 ? DescriptorKind::kTerminal : DescriptorKind::kOther;
      // Other character devices, such as NUL, are told apart by handle. A terminal's inode stays
      // unset, so console handles compare equal.
      if (info.kind == DescriptorKind::kOther) info.inode = reinterpret_cast<uintptr_t>(h);
      break;
    case FILE_TYPE_PIPE:
      info.kind = DescriptorKind::kPipe;
      info.inode = reinterpret_cast<uintptr_t>(h);
      break;
    case FILE_TYPE_DISK: {
      info.kind = DescriptorKind::kFile;
      BY_HANDLE_FILE_INFORMATION file{};
      if (GetFileInformationByHandle(h, &file) != 0) {
        info.device = file.dwVolumeSerialNumber;
        info.inode = (uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
      }
      break;
    }
    default:
      // FILE_TYPE_UNKNOWN means either a failed call or a valid handle of unknown type; NO_ERROR
      // marks the second.
      if (GetLastError() != NO_ERROR) return info;
      info.kind = DescriptorKind::kOther;
      info.inode = reinterpret_cast<uintptr_t>(h);
      break;
  }
  return info;
}

bool SameOpenFile(const DescriptorInfo& a, const DescriptorInfo& b) {
  // Closed descriptors match nothing, not even each other. The kind must agree because a pipe's
  // handle value may happen to equal a file's index.
  return a.kind != DescriptorKind::kClosed && b.kind != DescriptorKind::kClosed &&
         a.kind == b.kind && a.device == b.device && a.inode == b.inode && a.special == b.special;
}

}  // namespace veldc::platform
