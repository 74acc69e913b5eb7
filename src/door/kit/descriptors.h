#pragma once

#include <array>
#include <optional>

#include "platform/descriptor_info.h"

// The standard descriptors as the program found them, each looked at once: nothing
// in the program moves them. Other descriptors are looked at when asked about.

namespace veldc::kit {

class Descriptors {
 public:
  platform::DescriptorInfo Of(int fd);
  platform::DescriptorKind KindOf(int fd) { return Of(fd).kind; }
  // True when both are open on the same file, pipe, socket or device.
  bool Same(int a, int b) { return platform::SameOpenFile(Of(a), Of(b)); }

 private:
  std::array<std::optional<platform::DescriptorInfo>, 3> standard_;
};

}  // namespace veldc::kit
