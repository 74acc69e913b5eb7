/*
 * Classifies a descriptor from one fstat call and keeps the numbers that identify its file, which
 * SameOpenFile then compares.
 */
#include "platform/descriptor_info.h"

#include <sys/stat.h>
#include <unistd.h>

namespace veldc::platform {

DescriptorInfo DescribeDescriptor(int fd) {
  DescriptorInfo info;
  struct stat st;
  // A descriptor that cannot be queried returns the info as constructed.
  if (fd < 0 || fstat(fd, &st) != 0) return info;
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.special = static_cast<uint64_t>(st.st_rdev);
  // Only a character device can be a terminal: the others need no terminal query.
  if (S_ISCHR(st.st_mode) && isatty(fd))
    info.kind = DescriptorKind::kTerminal;
  else if (S_ISSOCK(st.st_mode))
    info.kind = DescriptorKind::kSocket;
  else if (S_ISFIFO(st.st_mode))
    info.kind = DescriptorKind::kPipe;
  else if (S_ISREG(st.st_mode))
    info.kind = DescriptorKind::kFile;
  else
    info.kind = DescriptorKind::kOther;
  return info;
}

// Two separate opens of one file compare equal, since file identity is compared and not the open
// itself. A closed descriptor equals nothing, not even another closed one.
bool SameOpenFile(const DescriptorInfo& a, const DescriptorInfo& b) {
  return a.kind != DescriptorKind::kClosed && b.kind != DescriptorKind::kClosed &&
         a.device == b.device && a.inode == b.inode && a.special == b.special;
}

}  // namespace veldc::platform
