#pragma once

#include <cstdint>

#include "platform/caller_line.h"

// What an open descriptor refers to, found with one look, so that a program asking
// several questions about its standard descriptors (is it a terminal, is it the same
// file as that one) asks the host once per descriptor.

namespace veldc::platform {

struct DescriptorInfo {
  DescriptorKind kind = DescriptorKind::kClosed;
  uint64_t device = 0;  // the file system and file the descriptor is open on
  uint64_t inode = 0;
  uint64_t special = 0;  // the device a device file stands for
};

// The kind and the file of the descriptor; kClosed when it is not an open descriptor.
DescriptorInfo DescribeDescriptor(int fd);

// True when both are open on the same file, pipe, socket or device.
bool SameOpenFile(const DescriptorInfo& a, const DescriptorInfo& b);

}  // namespace veldc::platform
