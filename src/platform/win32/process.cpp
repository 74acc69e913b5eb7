#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <thread>

#include "platform/command_text.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "platform/win32/host.h"

// Programs start through CreateProcessW with a command line quoted from the argument
// vector so that the C runtime of the child splits it back into the same vector, and
// never through cmd.exe: batch files are refused, since cmd.exe would read their
// arguments as commands.

namespace veldc::platform {
namespace {

constexpr int kEndGraceMs = 2000;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Extension(const std::string& path) {
  const std::string name = NamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
}

bool IsRegularFile(const std::string& path) {
  const DWORD a = GetFileAttributesW(win32::Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program file for a path: as written when it has an extension, else with .exe or
// .com added.
std::string ProgramFile(const std::string& path) {
  if (!Extension(path).empty()) return IsRegularFile(path) ? path : std::string();
  for (const char* ext : {".exe", ".com"})
    if (IsRegularFile(path + ext)) return path + ext;
  return {};
}

bool IsBatchFile(const std::string& path) {
  const std::string ext = Extension(path);
  return ext == ".bat" || ext == ".cmd";
}

// This program's environment with the changes, as a sorted block of "NAME=value\0".
std::wstring ChildEnvironment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; e != nullptr && *e != L'\0'; e += wcslen(e) + 1) {
    const std::wstring entry(e);
    // Names of the drives' current directories ("=C:=C:\\x") start with '='.
    const std::wstring name = entry.substr(0, entry.find(L'=', 1));
    bool changed = false;
    for (const auto& change : changes)
      changed = changed || _wcsicmp(win32::Widen(change.first).c_str(), name.c_str()) == 0;
    if (!changed) entries.push_back(entry);
  }
  if (block != nullptr) FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(win32::Widen(name + "=" + *value));
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring out;
  for (const std::wstring& e : entries) {
    out += e;
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

HANDLE Inheritable(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS) == 0)
    return nullptr;
  return copy;
}

HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildResult RunProgram(const std::vector<std::string>& argv, const ChildIo& io) {
  ChildResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = kDosFileNotFound;
    return result;
  }
  std::string program = FindProgram(argv[0], {});
  if (program.empty()) {
    ResolvedPath resolved = ResolvePath(argv[0]);
    result.error = resolved.error != 0 ? resolved.error : kDosFileNotFound;
    if (resolved.error == 0 && IsBatchFile(resolved.path) && IsRegularFile(resolved.path))
      result.error = kDosAccessDenied;
    return result;
  }

  std::wstring line = win32::Widen(RuntimeCommandLine(argv));

  std::vector<HANDLE> opened;  // closed once the child has them
  auto keep = [&](HANDLE h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) opened.push_back(h);
    return h;
  };
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = io.inputFromNull ? keep(OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING))
                                  : keep(Inheritable(GetStdHandle(STD_INPUT_HANDLE)));
  switch (io.output) {
    case ChildOutput::kInherit:
      si.hStdOutput = keep(Inheritable(GetStdHandle(STD_OUTPUT_HANDLE)));
      break;
    case ChildOutput::kNull:
      si.hStdOutput = keep(OpenInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING));
      break;
    case ChildOutput::kFile: {
      ResolvedPath resolved = ResolvePath(io.path);
      si.hStdOutput = keep(OpenInheritable(win32::Widen(resolved.path),
                                           FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS));
      break;
    }
    case ChildOutput::kDescriptor:
      si.hStdOutput = keep(Inheritable(win32::HandleOf(io.descriptor)));
      break;
  }
  si.hStdError = io.output != ChildOutput::kInherit && io.errorsWithOutput
                     ? si.hStdOutput
                     : keep(Inheritable(GetStdHandle(STD_ERROR_HANDLE)));
  // With capture both go into a pipe whose reading end stays here.
  HANDLE captured = nullptr;
  if (io.capture) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE writing = nullptr;
    if (CreatePipe(&captured, &writing, &sa, 0) == 0) {
      for (HANDLE h : opened) CloseHandle(h);
      result.error = win32::DosErrorFromWin32(GetLastError());
      return result;
    }
    SetHandleInformation(captured, HANDLE_FLAG_INHERIT, 0);
    si.hStdOutput = si.hStdError = keep(writing);
  }

  std::wstring environment;
  if (!io.environment.empty()) environment = ChildEnvironment(io.environment);
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (io.ownProcessGroup) flags |= CREATE_NEW_PROCESS_GROUP;

  PROCESS_INFORMATION pi{};
  const std::wstring file = win32::Widen(program);
  const BOOL started =
      CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                     environment.empty() ? nullptr : environment.data(), nullptr, &si, &pi);
  const DWORD startError = GetLastError();
  for (HANDLE h : opened) CloseHandle(h);
  if (!started) {
    if (captured != nullptr) CloseHandle(captured);
    result.error = startError == ERROR_BAD_EXE_FORMAT ? kDosAccessDenied
                                                      : win32::DosErrorFromWin32(startError);
    return result;
  }
  // Read to the end (when the child and what it started have closed the pipe), keeping
  // the last bytes; a child ended for its time ends the reading too.
  std::thread reader;
  HANDLE readDone = nullptr;
  if (captured != nullptr) {
    readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    reader = std::thread([&result, captured, readDone] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(captured, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        result.output.append(buffer, got);
        if (result.output.size() > kCapturedBytes)
          result.output.erase(0, result.output.size() - kCapturedBytes);
      }
      if (readDone != nullptr) SetEvent(readDone);
    });
  }
  // A job holds what the child starts, so that a child ended for its time takes them along.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr && AssignProcessToJobObject(job, pi.hProcess) == 0) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  DWORD waited = WaitForSingleObject(
      pi.hProcess, io.timeLimitMs > 0 ? static_cast<DWORD>(io.timeLimitMs) : INFINITE);
  if (waited == WAIT_TIMEOUT) {
    result.timedOut = true;
    if (io.ownProcessGroup) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId);
    if (WaitForSingleObject(pi.hProcess, kEndGraceMs) == WAIT_TIMEOUT) {
      if (job != nullptr)
        TerminateJobObject(job, 1);
      else
        TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
    }
  }
  if (reader.joinable()) {
    // What the child started may keep the pipe open after it ended: that goes with it.
    if (job != nullptr && readDone != nullptr &&
        WaitForSingleObject(readDone, kEndGraceMs) == WAIT_TIMEOUT)
      TerminateJobObject(job, 1);
    reader.join();
    CloseHandle(captured);
    if (readDone != nullptr) CloseHandle(readDone);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  if (result.timedOut) {
    result.signal = 15;
  } else if (code == STATUS_CONTROL_C_EXIT) {
    result.signal = 2;
  } else {
    result.exitStatus = static_cast<int>(code);
  }
  if (job != nullptr) CloseHandle(job);
  CloseHandle(pi.hProcess);
  return result;
}

std::string FindProgram(std::string_view name, const std::vector<std::string>& directories) {
  if (name.empty()) return {};
  auto usable = [](const std::string& path) {
    std::string file = ProgramFile(path);
    return IsBatchFile(file) ? std::string() : file;
  };
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      (name.size() >= 2 && name[1] == ':')) {
    ResolvedPath resolved = ResolvePath(name);
    return resolved.error == 0 ? usable(resolved.path) : std::string();
  }
  std::vector<std::string> dirs = directories;
  if (const std::optional<std::string> path = GetEnv("PATH")) {
    std::string_view rest(*path);
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      const std::string_view dir = rest.substr(0, semi);
      if (!dir.empty()) dirs.emplace_back(dir);
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  for (const std::string& dir : dirs) {
    ResolvedPath resolved = ResolvePath(WithTrailingSeparator(dir) + std::string(name));
    if (resolved.error != 0) continue;
    if (std::string file = usable(resolved.path); !file.empty()) return file;
  }
  return {};
}

// The default console runs cmd.exe.
std::string PastableCommandLine(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment,
    const std::vector<std::string>& argv) {
  return CmdCommandLine(environment, argv);
}

int ProcessId() {
  return static_cast<int>(GetCurrentProcessId());
}

}  // namespace veldc::platform
