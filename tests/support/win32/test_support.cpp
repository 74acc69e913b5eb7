// The part of the test support that the Windows tests use: temporary directories, whole
// files, and a program run with its input given and its output caught.
#include "test_support.h"

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef VELDC_BIN_DIR
#define VELDC_BIN_DIR "bin"
#endif

namespace veldc::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("veldc-test-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  return fs::exists(fs::u8path(path));
}

// With backslashes: CreateProcessW takes no other separator in the program's path.
std::string BinPath(const std::string& program) {
  std::string path = std::string(VELDC_BIN_DIR) + "/" + program + ".exe";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

namespace {

std::wstring Wide(const std::string& s) {
  return fs::u8path(s).wstring();
}

void AppendQuoted(const std::wstring& arg, std::wstring* line) {
  if (!line->empty()) line->push_back(L' ');
  line->push_back(L'"');
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line->append(backslashes, L'\\');
    backslashes = 0;
    line->push_back(c);
  }
  line->append(backslashes * 2, L'\\');
  line->push_back(L'"');
}

HANDLE OpenInheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const ProcessOptions& options) {
  ProcessResult result;
  TempDir io;
  WriteFile(io / "in", input);
  std::wstring line;
  for (const std::string& a : argv) AppendQuoted(Wide(a), &line);
  std::wstring program = Wide(argv.empty() ? std::string() : argv[0]);
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  for (const auto& [name, value] : options.setEnv)
    SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
  for (const std::string& name : options.unsetEnv)
    SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = OpenInheritable(io.path() / "in", GENERIC_READ, OPEN_EXISTING);
  si.hStdOutput = OpenInheritable(io.path() / "out", GENERIC_WRITE, CREATE_ALWAYS);
  si.hStdError = OpenInheritable(io.path() / "err", GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION pi{};
  const std::wstring dir = Wide(options.workingDirectory);
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi);
  // The environment is this process's own again.
  for (const auto& [name, value] : options.setEnv)
    SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
  CloseHandle(si.hStdInput);
  CloseHandle(si.hStdOutput);
  CloseHandle(si.hStdError);
  if (!started) return result;
  CloseHandle(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(options.timeout.count())) ==
      WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    result.timedOut = true;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exitStatus = static_cast<int>(code);
  }
  CloseHandle(pi.hProcess);
  result.output = ReadFile(io / "out");
  result.errors = ReadFile(io / "err");
  return result;
}

}  // namespace veldc::testing
