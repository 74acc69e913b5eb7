/*
 * Wraps the host's environment variables, cache location, system name and version, processor yield
 * and terminal test. Values are returned as copies, so later changes to the environment do not
 * affect them.
 */
#include "platform/environment.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace veldc::platform {

std::optional<std::string> GetEnv(std::string_view name) {
  // The view need not end in NUL, so it is copied into a string first.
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

// A relative or empty XDG_CACHE_HOME is passed over in favour of HOME. Without create, the path is
// returned whether or not it exists.
std::string CacheDirectory(bool create) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.cache";
    // The result can be ignored: if the directory is still missing, the mkdir below fails.
    if (create) mkdir(base.c_str(), 0700);
  } else {
    return {};
  }
  const std::string dir = base + "/veldchit";
  if (create) {
    struct stat st;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // EEXIST is also reported for a plain file of that name, so the type is checked.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  }
  return dir + "/";
}

HostInfo QueryHost() {
  HostInfo info;
  struct utsname u {};
  if (uname(&u) != 0) return info;
  info.name = u.sysname;
  info.release = u.release;
  const char* p = u.release;
  char* end = nullptr;
  // Parsing stops at the first non-digit: "6.8.0-45" gives major 6 and minor 8.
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
