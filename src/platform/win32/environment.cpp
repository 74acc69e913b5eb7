/*
 * Gives access to environment variables, the cache folder, the Windows version and the standard
 * streams' terminal state. Win32 calls take UTF-16, so names and values pass through Widen and
 * Narrow. CacheDirectory reads its base through GetEnv, so a change made with SetEnv moves the
 * folder.
 */
#include "platform/environment.h"

#include <io.h>

#include <cstdlib>

#include "platform/win32/host.h"

namespace veldc::platform {

std::optional<std::string> GetEnv(std::string_view name) {
  const std::wstring wide = win32::Widen(name);
  // Without a buffer the call returns the length including the terminator, with one the length
  // without it: "abc" gives 4, then 3, and the resize drops the extra character.
  DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) {
    // Unset gives nullopt and set but empty gives "", so callers can tell them apart.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
  value.resize(n);
  return win32::Narrow(value);
}

// The process's block (what children inherit and GetEnv reads) and the C runtime's copy
// (what getenv reads) are kept alike.
void SetEnv(std::string_view name, std::string_view value) {
  SetEnvironmentVariableW(win32::Widen(name).c_str(), win32::Widen(value).c_str());
  _putenv_s(std::string(name).c_str(), std::string(value).c_str());
}

void UnsetEnv(std::string_view name) {
  SetEnvironmentVariableW(win32::Widen(name).c_str(), nullptr);
  // To _putenv_s an empty value means removal.
  _putenv_s(std::string(name).c_str(), "");
}

std::string CacheDirectory(bool create) {
  const std::optional<std::string> local = GetEnv("LOCALAPPDATA");
  // An empty base would put the folder at the root of the current drive.
  if (!local || local->empty()) return {};
  const std::string dir = *local + "\\veldchit";
  if (create) {
    const std::wstring wide = win32::Widen(dir);
    if (CreateDirectoryW(wide.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS)
      return {};
    // ERROR_ALREADY_EXISTS is also reported when a plain file has the name, so the attributes must
    // confirm a directory.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return {};
  }
  return dir + "\\";
}

HostInfo QueryHost() {
  HostInfo info;
  info.name = "Windows";
  // GetVersionEx lies to programs without a manifest; ntdll says what runs.
  using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW v{};
  // RtlGetVersion needs the structure's size set before the call.
  v.dwOSVersionInfoSize = sizeof v;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get = ntdll != nullptr ? reinterpret_cast<GetVersionFn>(
                                    reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                              : nullptr;
  // Zero is the success status. On failure the caller gets the name without version numbers.
  if (get == nullptr || get(&v) != 0) return info;
  info.major = static_cast<int>(v.dwMajorVersion);
  info.minor = static_cast<int>(v.dwMinorVersion);
  info.release = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
                 std::to_string(v.dwBuildNumber);
  return info;
}

void YieldProcessor() {
  SwitchToThread();
}

bool IsTerminal(int stream) {
  if (stream < 0 || stream > 2) return false;
  DWORD mode = 0;
  // The call fails for files and pipes, so a redirected stream is no terminal.
  return GetConsoleMode(win32::HandleOf(stream), &mode) != 0;
}

}  // namespace veldc::platform
