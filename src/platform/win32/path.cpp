#include "platform/path.h"

#include <windows.h>

#include <cctype>
#include <vector>

#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/win32/host.h"

// Windows paths are the programs' own: drive letters stand as they are (unless
// VELDC_DRIVE_x maps one elsewhere), both separators work and the file system ignores
// case, so nothing is looked up name by name.

namespace veldc::platform {
namespace {

DWORD Attributes(const std::string& path) {
  return GetFileAttributesW(win32::Widen(path).c_str());
}

bool Exists(const std::string& path) {
  return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectoryPath(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "C:" or "C:/" alone, or "/": a root that always exists when its drive does.
bool IsRoot(std::string_view path) {
  if (path == "/") return true;
  return (path.size() == 2 || (path.size() == 3 && path[2] == '/')) && path[1] == ':';
}

}  // namespace

ResolvedPath PathAsWritten(std::string_view dosPath) {
  ResolvedPath result;
  std::string path = NormalizeSeparators(dosPath);
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    std::string rest;
    if (!WithinDrive(std::string_view(path).substr(2), &rest)) {
      result.error = kDosPathNotFound;
      result.message = std::string("the path leads above the root of drive ") + drive + ":";
      return result;
    }
    const std::optional<std::string> mapped = GetEnv(std::string("VELDC_DRIVE_") + drive);
    if (mapped && !mapped->empty()) {
      std::string root = NormalizeSeparators(*mapped);
      while (!root.empty() && root.back() == '/') root.pop_back();
      path = root + rest;
    } else {
      path = path.substr(0, 2) + rest;
    }
  }
  result.path = path;
  return result;
}

ResolvedPath ResolvePath(std::string_view dosPath, bool writtenMissing) {
  ResolvedPath result = PathAsWritten(dosPath);
  if (result.error != 0) return result;
  if (result.path.empty()) {
    result.path = ".";
    result.exists = true;
    return result;
  }
  if (!writtenMissing && Exists(result.path)) {
    result.exists = true;
    return result;
  }
  std::string dir = DirectoryPart(result.path);
  while (dir.size() > 1 && dir.back() == '/' && !IsRoot(dir)) dir.pop_back();
  if (!dir.empty() && !IsRoot(dir) && !IsDirectoryPath(dir)) {
    result.error = kDosPathNotFound;
    result.message = "directory " + dir + " does not exist";
  } else if (IsRoot(dir) && !Exists(dir)) {
    result.error = kDosPathNotFound;
    result.message = "drive " + dir + " does not exist";
  }
  return result;
}

void ForgetKnownDirectoriesUnder(std::string_view) {}

ResolvedPath InResolvedDirectory(std::string_view dosPath) {
  ResolvedPath result = PathAsWritten(dosPath);
  if (result.error != 0) return result;
  std::string dir = DirectoryPart(result.path);
  while (dir.size() > 1 && dir.back() == '/' && !IsRoot(dir)) dir.pop_back();
  if (!dir.empty() && !IsRoot(dir) && !IsDirectoryPath(dir)) {
    result.error = kDosPathNotFound;
    result.message = "directory " + dir + " does not exist";
  }
  return result;
}

std::string AbsoluteHostPath(std::string_view dosPath) {
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return std::string(dosPath);
  const std::wstring wide = win32::Widen(resolved.path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return resolved.path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return NormalizeSeparators(win32::Narrow(full));
}

std::string CurrentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return ".";
  std::wstring dir(n, L'\0');
  n = GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  std::string out = NormalizeSeparators(win32::Narrow(dir));
  if (out.size() > 1 && out.back() == '/' && !IsRoot(out)) out.pop_back();
  return out;
}

int ChangeDirectory(std::string_view dosPath) {
  ResolvedPath r = ResolvePath(dosPath);
  if (r.error != 0) return r.error;
  if (SetCurrentDirectoryW(win32::Widen(r.path).c_str()) == 0) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? kDosPathNotFound : win32::DosErrorFromWin32(e);
  }
  return 0;
}

bool IsDirectory(std::string_view dosPath) {
  ResolvedPath r = ResolvePath(dosPath);
  return r.error == 0 && IsDirectoryPath(r.path);
}

int MakeDirectory(std::string_view dosPath) {
  ResolvedPath r = ResolvePath(dosPath);
  if (r.error != 0) return r.error;
  if (CreateDirectoryW(win32::Widen(r.path).c_str(), nullptr) == 0) {
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS) return kDosFileExists;
    return win32::DosErrorFromWin32(e);
  }
  return 0;
}

}  // namespace veldc::platform
