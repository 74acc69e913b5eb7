#include "platform/environment.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

namespace veldc::platform {

std::optional<std::string> GetEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetEnv(std::string_view name, std::string_view value) {
  setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void UnsetEnv(std::string_view name) {
  unsetenv(std::string(name).c_str());
}

HostInfo QueryHost() {
  HostInfo info;
  struct utsname u {};
  if (uname(&u) != 0) return info;
  info.name = u.sysname;
  info.release = u.release;
  const char* p = u.release;
  char* end = nullptr;
  info.major = static_cast<int>(std::strtol(p, &end, 10));
  if (end != nullptr && *end == '.')
    info.minor = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  return info;
}

void YieldProcessor() {
  sched_yield();
}

bool IsTerminal(int stream) {
  return stream >= 0 && stream <= 2 && isatty(stream) == 1;
}

}  // namespace veldc::platform
