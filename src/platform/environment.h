#pragma once

#include <optional>
#include <string>
#include <string_view>

// The process environment and what the host says about itself.

namespace veldc::platform {

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> GetEnv(std::string_view name);
void SetEnv(std::string_view name, std::string_view value);
void UnsetEnv(std::string_view name);

struct HostInfo {
  std::string name;     // the operating system, e.g. "Linux"
  std::string release;  // the kernel release as the host writes it
  int major = 0;        // the first two numbers of the release
  int minor = 0;
};

// The directory where the programs keep what only saves work in a later run, which a
// sysop may delete at any time (XDG_CACHE_HOME or ~/.cache, or %LOCALAPPDATA%, with
// veldchit under it), with a separator at the end; created when missing if `create`
// says so. Empty when there is none.
std::string CacheDirectory(bool create);

// The host's name and kernel version.
HostInfo QueryHost();

// Gives the rest of this time slice to other processes.
void YieldProcessor();

// True when standard input (0), output (1) or error (2) is a terminal.
bool IsTerminal(int stream);

}  // namespace veldc::platform
