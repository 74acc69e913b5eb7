/*
 * Copies the host's name and version into the form the banners use, and yields the processor on
 * request, whatever environment is passed.
 */
#include "shared/environment_detect.h"

#include "platform/environment.h"

namespace veldc::shared {

EnvironmentInfo DetectEnvironment() {
  platform::HostInfo host = platform::QueryHost();
  EnvironmentInfo info;
  info.kind = EnvironmentKind::kHost;
  // A host without a name still gets a printable one.
  info.name = host.name.empty() ? std::string("unknown host") : host.name;
  info.major = static_cast<uint16_t>(host.major);
  info.minor = static_cast<uint16_t>(host.minor);
  return info;
}

void ReleaseTimeSlice(const EnvironmentInfo&) {
  platform::YieldProcessor();
}

}  // namespace veldc::shared
