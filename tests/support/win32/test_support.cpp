// The part of the test support that the Windows tests use: temporary directories, whole
// files, and a program run with its input given and its output caught.
#include "test_support.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/command_text.h"

#ifndef VELDC_BIN_DIR
#define VELDC_BIN_DIR "bin"
#endif

namespace veldc::testing {
namespace fs = std::filesystem;

// Tries up to 100 random names. create_directory returns true only when this call made the
// directory, so a name already taken, or any error, just leads to another draw, and two test
// processes never share a directory.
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
  // The error_code overload keeps a failed removal, such as a file still held open, from throwing
  // out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Binary mode leaves CR LF pairs as they are. A file that can't be opened gives an empty string,
// just as an empty file does.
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
  // With the fallback directory, "tool" becomes "bin/tool.exe" here and "bin\tool.exe" after the
  // loop.
  std::string path = std::string(VELDC_BIN_DIR) + "/" + program + ".exe";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

namespace {

// Programs are started one at a time: the environment changes for a child are made in
// this process for the moment of its start, and the child's ends of the pipes must not
// be inherited by a child that another thread starts meanwhile.
std::mutex startingLock;

// Takes UTF-8 to UTF-16. It serves for command lines and environment values as well as paths, and
// it leaves forward slashes alone, so callers turn those round themselves.
std::wstring Wide(const std::string& s) {
  return fs::u8path(s).wstring();
}

HANDLE OpenInheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Input and output go through files, not pipes, so a child that writes much can't stall on a full
// pipe and nothing has to be read while it runs. If the program can't be started, the result comes
// back with its defaults.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const ProcessOptions& options) {
  ProcessResult result;
  // Must outlive the child and the reading of "out" and "err" below, since its destructor deletes
  // them.
  TempDir io;
  WriteFile(io / "in", input);
  std::wstring line = Wide(platform::RuntimeCommandLine(argv));
  std::wstring program = Wide(argv.empty() ? std::string() : argv[0]);
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  // Held until the inheritable handles are closed again. A child started by another thread in
  // between would inherit them, and the changed environment too.
  std::unique_lock<std::mutex> starting(startingLock);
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
  // The null environment argument hands the child this process's current variables, which is why
  // they were changed above. The command line goes in as a writable buffer because CreateProcessW
  // may modify it.
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi);
  // The environment is this process's own again.
  for (const auto& [name, value] : options.setEnv)
    SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
  CloseHandle(si.hStdInput);
  CloseHandle(si.hStdOutput);
  CloseHandle(si.hStdError);
  starting.unlock();
  if (!started) return result;
  CloseHandle(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(options.timeout.count())) ==
      WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess only begins the ending. Waiting for it to finish means the child's handles
    // are closed before its files are read and deleted.
    WaitForSingleObject(pi.hProcess, INFINITE);
    result.timedOut = true;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    // Codes above INT_MAX turn negative: 0xC0000005, an access violation, is reported as
    // -1073741819.
    result.exitStatus = static_cast<int>(code);
  }
  CloseHandle(pi.hProcess);
  result.output = ReadFile(io / "out");
  result.errors = ReadFile(io / "err");
  return result;
}

}  // namespace veldc::testing

namespace veldc::testing {
namespace {

// The process handle of each running conversation (the class keeps only its id), for
// conversations held by several threads at once.
std::mutex processesLock;
std::map<const Conversation*, HANDLE>& Processes() {
  static std::map<const Conversation*, HANDLE> processes;
  return processes;
}

// The key is the object's address, so the entry has to be gone before another conversation can be
// built at the same place; the destructor sees to that through ForgetProcess.
void KeepProcess(const Conversation* c, HANDLE process) {
  std::lock_guard<std::mutex> hold(processesLock);
  Processes()[c] = process;
}

// The conversation's process handle; null when it has none.
HANDLE ProcessOf(const Conversation* c) {
  std::lock_guard<std::mutex> hold(processesLock);
  auto it = Processes().find(c);
  return it == Processes().end() ? nullptr : it->second;
}

// The handle, no longer kept; null when there was none.
HANDLE ForgetProcess(const Conversation* c) {
  std::lock_guard<std::mutex> hold(processesLock);
  auto it = Processes().find(c);
  if (it == Processes().end()) return nullptr;
  // Ownership passes to the caller, who must close the handle.
  HANDLE process = it->second;
  Processes().erase(it);
  return process;
}

// The handle is only borrowed: the descriptor still owns it, and _close is what releases it.
HANDLE H(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Appends what the pipe holds now without waiting; false once it is closed.
bool Drain(int fd, std::string* into) {
  if (fd < 0) return false;
  for (;;) {
    DWORD available = 0;
    // Bytes left in the pipe can still be peeked after the writer has gone, so the child's last
    // output is collected before this fails.
    if (PeekNamedPipe(H(fd), nullptr, 0, nullptr, &available, nullptr) == 0) return false;
    if (available == 0) return true;
    char buf[4096];
    DWORD got = 0;
    // Asking for no more than is available keeps the read from blocking. If 10000 bytes are
    // waiting, the rounds take 4096, 4096 and 1808.
    if (::ReadFile(H(fd), buf, std::min<DWORD>(available, sizeof buf), &got, nullptr) == 0)
      return false;
    into->append(buf, got);
  }
}

}  // namespace

Conversation::Conversation(const std::vector<std::string>& argv, const ProcessOptions& options) {
  std::lock_guard<std::mutex> starting(startingLock);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0) || !CreatePipe(&outRead, &outWrite, &sa, 1 << 16) ||
      !CreatePipe(&errRead, &errWrite, &sa, 1 << 16))
    return;
  // Only the child's ends stay inheritable. If the child held a copy of inWrite, closing the input
  // here would never show it an end of file.
  for (HANDLE h : {inWrite, outRead, errRead}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = Wide(platform::RuntimeCommandLine(argv));
  std::wstring program = Wide(argv.empty() ? std::string() : argv[0]);
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  // Earlier values by name; an empty optional makes the restoring loop delete the variable.
  std::map<std::wstring, std::optional<std::wstring>> saved;
  auto remember = [&](const std::string& name) {
    const std::wstring w = Wide(name);
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(w.c_str(), buf, 32768);
    saved[w] = n == 0 ? std::nullopt : std::optional<std::wstring>(std::wstring(buf, n));
  };
  for (const auto& [name, value] : options.setEnv) {
    remember(name);
    SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
  }
  for (const std::string& name : options.unsetEnv) {
    remember(name);
    SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  const std::wstring dir = Wide(options.workingDirectory);
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi);
  for (const auto& [name, value] : saved)
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  // The child has its own copies by now. While this process kept outWrite or errWrite open, the
  // pipes would still have a writer and Drain could never report them closed.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  // From here the descriptors own the pipe handles, so _close releases both.
  in_ = _open_osfhandle(reinterpret_cast<intptr_t>(inWrite), 0);
  out_ = _open_osfhandle(reinterpret_cast<intptr_t>(outRead), 0);
  err_ = _open_osfhandle(reinterpret_cast<intptr_t>(errRead), 0);
  // After a failed start no process is kept, so Wait returns -1, and Pump soon finds the output
  // closed.
  if (!started) return;
  CloseHandle(pi.hThread);
  KeepProcess(this, pi.hProcess);
  pid_ = static_cast<int>(pi.dwProcessId);
}

Conversation::~Conversation() {
  if (HANDLE process = ForgetProcess(this); process != nullptr) {
    // A zero timeout only asks whether the child is still running; one that has already ended is
    // not terminated.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    CloseHandle(process);
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) _close(fd);
}

void Conversation::Send(const std::string& bytes) {
  DWORD written = 0;
  if (in_ >= 0)
    ::WriteFile(H(in_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Conversation::CloseInput() {
  if (in_ >= 0) _close(in_);
  // Makes a second call, and the destructor, skip the closed descriptor.
  in_ = -1;
}

void Conversation::CloseOutput() {
  if (out_ >= 0) _close(out_);
  out_ = -1;
}

// True only when standard output has grown. Error output is collected too, so that the child can't
// stall on it, but it doesn't end the wait.
bool Conversation::Pump(std::chrono::milliseconds timeout) {
  const size_t before = output_.size();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const bool open = Drain(out_, &output_);
    Drain(err_, &errors_);
    // Checked before `open`, so final bytes that arrive together with the closing still count; the
    // next call then returns false.
    if (output_.size() > before) return true;
    if (!open || std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(10);
  }
}

// Text that has already been collected is found without reading. Each match starts where the last
// ended: with "login: pass: " received, waiting for "login: " sets matched_ to 7, and "pass: " is
// then found at 7 and moves it to 13.
bool Conversation::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (output_.find(text, matched_) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pump(left)) {
      if (output_.find(text, matched_) != std::string::npos) break;
      return false;
    }
  }
  matched_ = output_.find(text, matched_) + text.size();
  return true;
}

int Conversation::Wait(std::chrono::milliseconds timeout) {
  // -2 means no status has been settled yet. Once settled, it is returned again without waiting.
  if (status_ != -2) return status_;
  HANDLE process = ProcessOf(this);
  if (process == nullptr) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The output is read meanwhile, so that a child writing much is never stopped.
  while (WaitForSingleObject(process, 10) == WAIT_TIMEOUT) {
    Drain(out_, &output_);
    Drain(err_, &errors_);
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, INFINITE);
      // A timeout gives the same -1 as a conversation without a process.
      status_ = -1;
      return status_;
    }
  }
  // Picks up what the child wrote between the last round of the loop and its exit.
  Drain(out_, &output_);
  Drain(err_, &errors_);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  status_ = static_cast<int>(code);
  return status_;
}

// Holds only what Pump and Wait have drained so far; calling this reads nothing new.
std::string Conversation::errors() const {
  return errors_;
}

}  // namespace veldc::testing
