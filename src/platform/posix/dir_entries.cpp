/*
 * Lists a directory by reading raw records in blocks and handing each name, except "." and "..",
 * to a callback with its type. The callback stops the listing by returning false; the result is
 * false only when the directory cannot be opened.
 */
#include "platform/dir_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace veldc::platform {
namespace {

EntryType TypeOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryType::kRegular;
    case DT_DIR:
      return EntryType::kDirectory;
    case DT_LNK:
      return EntryType::kLink;
    case DT_UNKNOWN:
      return EntryType::kUnknown;
    default:
      return EntryType::kOther;
  }
}

}  // namespace

bool ForEachDirectoryEntry(const std::string& hostDir,
                           const std::function<bool(std::string_view, EntryType)>& visit) {
  int fd = ::open(hostDir.empty() ? "." : hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Aligned for the records the host writes into it.
  alignas(struct dirent64) char buffer[32768];
  bool going = true;
  while (going) {
    ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n && going;) {
      struct dirent64 entry;
      // The record's fixed part is copied out rather than read through a cast pointer.
      std::memcpy(&entry, buffer + at, offsetof(struct dirent64, d_name));
      // The name is read in place, since only the part before it was copied into entry.
      const char* name = buffer + at + offsetof(struct dirent64, d_name);
      at += entry.d_reclen;
      // A zero length would leave the position unchanged and repeat this record forever.
      if (entry.d_reclen == 0) break;
      std::string_view view(name, ::strnlen(name, sizeof entry.d_name));
      if (view == "." || view == "..") continue;
      // The view points into the buffer, which the next read overwrites, so a visitor must copy
      // names it keeps.
      going = visit(view, TypeOf(entry.d_type));
    }
    if (!going) break;
  }
  const int saved = errno;
  ::close(fd);
  // Closing may change errno.
  errno = saved;
  return true;
}

}  // namespace veldc::platform
