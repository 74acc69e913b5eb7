/*
 * Looks up a descriptor, filling the cache for 0 to 2 on first use; negative and higher numbers
 * bypass it.
 */
#include "door/kit/descriptors.h"

namespace veldc::kit {

platform::DescriptorInfo Descriptors::Of(int fd) {
  if (fd < 0 || fd >= static_cast<int>(standard_.size())) return platform::DescribeDescriptor(fd);
  std::optional<platform::DescriptorInfo>& known = standard_[static_cast<size_t>(fd)];
  if (!known) known = platform::DescribeDescriptor(fd);
  return *known;
}

}  // namespace veldc::kit
