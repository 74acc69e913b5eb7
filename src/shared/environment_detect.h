#pragma once

#include <cstdint>
#include <string>

// What the programs run on, for their banners, and giving up a time slice while they
// wait for another node.

namespace veldc::shared {

enum class EnvironmentKind {
  kDos = 0,
  kOs2Dos = 1,
  kDesqview = 2,
  kWindowsStd = 3,
  kWindows386 = 4,
  kHost = 5,  // a native host system, named in EnvironmentInfo::name
};

struct EnvironmentInfo {
  EnvironmentKind kind = EnvironmentKind::kHost;
  std::string name;  // "Linux", for instance
  uint16_t major = 0;
  uint16_t minor = 0;
};

// The host's name and kernel version.
EnvironmentInfo DetectEnvironment();

// Gives up the rest of the current time slice.
void ReleaseTimeSlice(const EnvironmentInfo& environment);

}  // namespace veldc::shared
