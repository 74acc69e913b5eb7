#pragma once

// Helpers for the tests: temporary directories, whole-file reads and writes, running
// a built program as a real process and talking to it over pipes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <cstdlib>
// setenv and unsetenv as the tests' fixtures use them; the C runtime keeps the process's
// environment (what the platform layer and children see) alike.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
#endif

namespace veldc::testing {

// The sysop's shell, for the command lines the programs log for pasting into it.
#ifdef _WIN32
inline constexpr bool kCmdShell = true;
#else
inline constexpr bool kCmdShell = false;
#endif

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // With forward slashes on Windows too, as the platform layer writes host paths.
  std::string str() const { return path_.generic_string(); }
  // path() / name as a string.
  std::string operator/(const std::string& name) const { return (path_ / name).generic_string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// The path of a built program in <build>/bin.
std::string BinPath(const std::string& program);

// Runs a function in a forked child process and returns its exit status (or 128 +
// the signal that ended it). For tests that need a second, real process.
int RunInChild(const std::function<int()>& body);

// The same in two steps, for several children at once: StartInChild returns the
// child's process id (-1 when fork failed), WaitForChild its exit status. Fork only
// from the test's main thread: a child forked while another thread holds a lock (the
// sanitizers' allocator, say) waits for it for ever.
int StartInChild(const std::function<int()>& body);
int WaitForChild(int pid);

struct ProcessResult {
  int exitStatus = -1;  // -1 when it did not end normally (or timed out and was killed)
  bool timedOut = false;
  int signal = 0;      // the signal that ended it, 0 when it exited (or timed out)
  std::string output;  // standard output
  std::string errors;  // standard error
};

struct ProcessOptions {
  std::string workingDirectory;               // empty: the current one
  std::map<std::string, std::string> setEnv;  // added to (or replacing in) the environment
  std::vector<std::string> unsetEnv;
  std::chrono::milliseconds timeout{60000};
};

// Runs the program with `input` on its standard input (closed afterwards) and waits.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const ProcessOptions& options = {});

// A running program talked to over pipes, for dialogues: send a line, wait for a prompt.
class Conversation {
 public:
  Conversation(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~Conversation();
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // Writes bytes to the program's standard input.
  void Send(const std::string& bytes);
  // Reads standard output until `text` has appeared after the last match (or the
  // start); false on timeout or end of output.
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Closes the program's standard input (a lost carrier for a door).
  void CloseInput();
  // Closes the reading end of the program's standard output (the caller's side gone
  // while input may still be open); output after this is not collected.
  void CloseOutput();
  // Waits for the end; the exit status or -1 (killed after the timeout).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // All standard output so far, and what came since the last WaitFor match.
  const std::string& output() const { return output_; }
  std::string errors() const;
  // The signal that ended the program once Wait has seen it end; 0 otherwise.
  int termSignal() const { return signal_; }

 private:
  bool Pump(std::chrono::milliseconds timeout);
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string output_;
  std::string errors_;
  size_t matched_ = 0;
  int status_ = -2;
  int signal_ = 0;
};

// Sees every close of a file from the moment it is made (inotify), in any process: a
// test that holds a file can wait until a program has tried it and been refused,
// instead of guessing how long that takes. Make it after the test's own open.
class CloseWatch {
 public:
  explicit CloseWatch(const std::string& path);
  ~CloseWatch();
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  // True once an open of the file has been closed since the last call; false on timeout
  // (or when the file cannot be watched).
  bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  int fd_ = -1;
};

// Crash points for the kill tests, by strace's fault injection (VELDC_NEED_TOOL("strace")
// in test_tools.h first): the program is killed
// with SIGKILL (or sent another signal) on entering its nth call of `syscall` (before
// that call does anything),
// or, with `error` (an errno name such as "ENOSPC"), that call fails instead. Loop nth
// from 1 until a run ends on its own to stop the program at every such call in turn.
struct Fault {
  std::string syscall;          // "write", "pwrite64", "ftruncate", "rename", "fsync", ...
  int nth = 1;                  // counted per system call of the set and per process
  std::string error;            // empty: a signal instead
  std::string signal = "KILL";  // the signal sent on entering the call, when no error
  bool followChildren = false;  // also count and stop in the programs it starts
  // When given, only calls on these files count. A sanitizer runtime makes calls of
  // its own (writes to a pipe at start-up) that must not be hit.
  std::vector<std::string> paths;
  // When given, strace writes the calls it traced here (injected ones are marked
  // "(INJECTED)"), to show which call the fault hit.
  std::string log;
};
// The environment setting for a program run under strace: ASAN_OPTIONS as it is, with
// the leak check (which cannot work under ptrace) off.
std::string UntracedLeakCheck();
// The argument vector that runs argv under `strace -f -c`, its summary in `summary`.
std::vector<std::string> CountingSystemCalls(const std::string& summary,
                                             const std::vector<std::string>& argv);
// The system calls a summary of CountingSystemCalls counts, leaving out the named ones;
// -1 when it cannot be read.
int64_t SystemCallsIn(const std::string& summary, const std::vector<std::string>& except = {});
// Only the named calls of such a summary; 0 when none of them was made, -1 when it
// cannot be read.
int64_t NamedSystemCallsIn(const std::string& summary, const std::vector<std::string>& names);
// The calls that look a name up in a directory or open one.
const std::vector<std::string>& LookupSystemCalls();
// The argument vector that runs argv under the fault. A run that hit it ends with
// ProcessResult::signal == SIGKILL (or sees the error).
std::vector<std::string> WithFault(const Fault& fault, const std::vector<std::string>& argv);
// The same with several faults at once (each counted on its own system call; the
// paths of all of them count for each).
std::vector<std::string> WithFaults(const std::vector<Fault>& faults,
                                    const std::vector<std::string>& argv);

}  // namespace veldc::testing
