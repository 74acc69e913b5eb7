/*
 * Runs programs as child processes for the tests and lets a test talk to them, time them, kill
 * them or have strace inject faults into them. Spawn connects a child to three pipes; a
 * Conversation owns the pipe ends and the pid, Pump moves output into its buffers, and WaitFor and
 * Wait are loops around Pump. RunProcess is one whole conversation: send the input, close it,
 * wait. The strace helpers only build argument lists, which are then run like any other program,
 * and the summary readers parse the table such a run leaves in a file. Temporary directories,
 * plain file access and an inotify watch for closes complete the set.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef VELDC_BIN_DIR
// Used when the build defines no directory; being relative, it counts from the directory the tests
// are started in.
#define VELDC_BIN_DIR "bin"
#endif
#ifndef VELDC_TEST_CACHE_DIR
#define VELDC_TEST_CACHE_DIR "tests/cache"
#endif

namespace veldc::testing {
namespace fs = std::filesystem;

namespace {
// The programs under test keep what they remember in the user's cache directory: the
// tests' programs keep theirs in the build, never in the home of whoever runs them.
// A test that looks at the cache sets its own.
const bool kCacheInBuild = [] {
  // Runs during static initialisation, so children started later inherit the variable. A value
  // already in the environment is left alone, and a directory that cannot be created is not
  // reported here.
  if (std::getenv("XDG_CACHE_HOME") == nullptr) {
    std::error_code ec;
    fs::create_directories(VELDC_TEST_CACHE_DIR, ec);
    setenv("XDG_CACHE_HOME", VELDC_TEST_CACHE_DIR, 1);
  }
  return true;
}();
}  // namespace

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "veldc-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a NUL.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string; use Exists to tell it from an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  return fs::exists(path);
}

std::string BinPath(const std::string& program) {
  return std::string(VELDC_BIN_DIR) + "/" + program;
}

int StartInChild(const std::function<int()>& body) {
  // Buffered output must go out before the fork, or parent and child would each hold a copy and
  // could print it twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int rc = body();
    // _exit skips the exit handlers and static destructors inherited from the test program. Only
    // the low eight bits reach the parent, so -1 arrives as 255.
    _exit(rc & 0xFF);
  }
  return pid;
}

// Returns the exit status, or 128 plus the signal number as a shell does: a child killed by
// SIGKILL (9) gives 137. -1 means there was no child to wait for. An interrupted wait is repeated.
int WaitForChild(int pid) {
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunInChild(const std::function<int()>& body) {
  return WaitForChild(StartInChild(body));
}

namespace {

// A bare program name found on this process's PATH: the PATH a test gives the child
// (an empty directory, to hide an installed poster) is the child's, not the one its
// tools (strace, env) are found on.
std::string ProgramOnOwnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // The bound includes dirs.size() so that an empty last entry is tried too: for "/bin:" the
  // second round starts at 5, finds an empty name and looks in the current directory.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// Starts argv with its three standard streams on pipes and hands the parent's ends to the caller,
// who must close them. The program is looked up before the fork, on the PATH of this process,
// while argv[0] reaches the child as it was given.
pid_t Spawn(const std::vector<std::string>& argv, const ProcessOptions& options, int* in, int* out,
            int* err) {
  const std::string program = argv.empty() ? std::string() : ProgramOnOwnPath(argv[0]);
  int pin[2], pout[2], perr[2];
  // Close-on-exec keeps these descriptors out of the programs started here; the copies dup2 makes
  // as 0, 1 and 2 do not carry the flag and survive the exec.
  if (pipe2(pin, O_CLOEXEC) != 0 || pipe2(pout, O_CLOEXEC) != 0 || pipe2(perr, O_CLOEXEC) != 0)
    return -1;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pin[0], 0);
    dup2(pout[1], 1);
    dup2(perr[1], 2);
    // A relative program path containing a slash is resolved by execvp after this change of
    // directory.
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    // Removals come first, so a name in both lists ends up set.
    for (const auto& name : options.unsetEnv) unsetenv(name.c_str());
    for (const auto& [name, value] : options.setEnv) setenv(name.c_str(), value.c_str(), 1);
    // An ignored signal stays ignored across exec, and the Conversation constructor ignores
    // SIGPIPE in this process; the program under test gets the default back.
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(program.c_str(), args.data());
    _exit(127);
  }
  // The parent must drop the child's ends: while it held a write end itself, reading would never
  // reach end of file.
  close(pin[0]);
  close(pout[1]);
  close(perr[1]);
  *in = pin[1];
  *out = pout[0];
  *err = perr[0];
  return pid;
}

// Unlike WaitForChild, this reports a death by signal as -1 and gives the signal number
// separately.
int DecodeStatus(int status, int* signal) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) *signal = WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const ProcessOptions& options) {
  Conversation c(argv, options);
  ProcessResult result;
  if (!c.started()) return result;
  c.Send(input);
  c.CloseInput();
  result.exitStatus = c.Wait(options.timeout);
  result.signal = c.termSignal();
  // Wait returns -1 both for a signal and for a timeout, but stores a signal number only for a
  // death it did not cause itself; that tells the two apart.
  result.timedOut = result.exitStatus == -1 && result.signal == 0;
  result.output = c.output();
  result.errors = c.errors();
  return result;
}

Conversation::Conversation(const std::vector<std::string>& argv, const ProcessOptions& options) {
  // Writing to a program that has already ended must fail with EPIPE instead of killing the test
  // program. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  pid_ = Spawn(argv, options, &in_, &out_, &err_);
}

Conversation::~Conversation() {
  // A status of -2 means the child has not been collected yet; it is killed and reaped here so
  // that no process outlives its conversation.
  if (pid_ > 0 && status_ == -2) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) close(fd);
}

// Repeats partial writes until everything is sent. Any error but an interruption, such as the
// program having closed its input, drops the rest silently; the test notices by what the program
// does next.
void Conversation::Send(const std::string& bytes) {
  size_t done = 0;
  while (in_ >= 0 && done < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
}

void Conversation::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Conversation::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

// Waits once for output and reads at most 4096 bytes from each stream that has some. A timeout
// also returns true; false means both streams are closed or poll failed.
bool Conversation::Pump(std::chrono::milliseconds timeout) {
  struct pollfd fds[2];
  int n = 0;
  if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
  if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
  if (n == 0) return false;
  int rc = poll(fds, static_cast<nfds_t>(n), static_cast<int>(timeout.count()));
  if (rc <= 0) return rc == 0;
  for (int i = 0; i < n; ++i) {
    // A hang-up is handled by reading as well, since data may still be in the pipe; only a read
    // that yields nothing closes the stream.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    ssize_t got = read(fds[i].fd, buf, sizeof buf);
    bool isOut = fds[i].fd == out_;
    if (got <= 0) {
      close(fds[i].fd);
      (isOut ? out_ : err_) = -1;
      continue;
    }
    (isOut ? output_ : errors_).append(buf, static_cast<size_t>(got));
  }
  return true;
}

// Looks for the text after the previous match, so the same prompt can be awaited again and again:
// with "> A > " read, two calls for "> " succeed and a third waits for more. The buffer is
// searched before the clock is checked, so text already read is found even with no time left.
// Fails early once the output is closed.
bool Conversation::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t at = output_.find(text, matched_);
    if (at != std::string::npos) {
      matched_ = at + text.size();
      return true;
    }
    if (out_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    Pump(std::min(left, std::chrono::milliseconds(100)));
  }
}

int Conversation::Wait(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so the first result is kept for later calls.
  if (status_ != -2) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Output is read while waiting, because a program blocked on a full pipe would never exit. The
    // child is checked each round too, as a grandchild may hold the pipes open after it has ended.
    while (out_ >= 0 || err_ >= 0) {
      if (std::chrono::steady_clock::now() > deadline) break;
      Pump(std::chrono::milliseconds(50));
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Drain what is still in the pipes, without blocking on grandchildren.
        while ((out_ >= 0 || err_ >= 0) && Pump(std::chrono::milliseconds(20))) {
          struct pollfd probe[2];
          int m = 0;
          if (out_ >= 0) probe[m++] = {out_, POLLIN, 0};
          if (err_ >= 0) probe[m++] = {err_, POLLIN, 0};
          if (m == 0 || poll(probe, static_cast<nfds_t>(m), 0) <= 0) break;
        }
        status_ = DecodeStatus(status, &signal_);
        return status_;
      }
    }
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = DecodeStatus(status, &signal_);
      return status_;
    }
    // Out of time: the child is killed and reaped, and signal_ is left as it was, which RunProcess
    // relies on.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      status_ = -1;
      return status_;
    }
    usleep(10000);
  }
}

std::string Conversation::errors() const {
  return errors_;
}

// Create the watch on an existing path before starting what will close it: earlier closes are not
// seen, later ones queue up until WaitForClose reads them. If the watch cannot be set up,
// WaitForClose returns false at once.
CloseWatch::CloseWatch(const std::string& path) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

CloseWatch::~CloseWatch() {
  if (fd_ >= 0) close(fd_);
}

bool CloseWatch::WaitForClose(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Events are read one buffer at a time; any close counts.
    alignas(struct inotify_event) char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0) return true;
        // Events vary in length: each header is followed by len bytes of name.
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
      continue;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p = {fd_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

std::string UntracedLeakCheck() {
  // The leak checker of a sanitized build cannot run under ptrace.
  const char* options = std::getenv("ASAN_OPTIONS");
  // Options already set stay in front, so the leak setting comes last and overrides an earlier
  // one: "a=1" becomes "a=1:detect_leaks=0".
  std::string value = options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
  return "ASAN_OPTIONS=" + value + "detect_leaks=0";
}

std::vector<std::string> WithFault(const Fault& fault, const std::vector<std::string>& argv) {
  return WithFaults({fault}, argv);
}

// Builds one strace command for all the faults. Following children and the path filters apply to
// the whole run, and the last log named wins. A fault on the second rename with signal KILL adds
// "-e trace=rename -e inject=rename:signal=KILL:when=2"; an error, when given, takes the place of
// the signal.
std::vector<std::string> WithFaults(const std::vector<Fault>& faults,
                                    const std::vector<std::string>& argv) {
  std::string log;
  for (const Fault& fault : faults)
    if (!fault.log.empty()) log = fault.log;
  std::vector<std::string> wrapped = {
      "strace", "-qq", "-o", log.empty() ? "/dev/null" : log, "-E", UntracedLeakCheck()};
  bool follow = false;
  std::vector<std::string> paths;
  for (const Fault& fault : faults) {
    follow = follow || fault.followChildren;
    for (const std::string& path : fault.paths)
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  if (follow) wrapped.push_back("-f");
  for (const std::string& path : paths) wrapped.insert(wrapped.end(), {"-P", path});
  std::string traced;
  for (const Fault& fault : faults) traced += (traced.empty() ? "" : ",") + fault.syscall;
  wrapped.insert(wrapped.end(), {"-e", "trace=" + traced});
  for (const Fault& fault : faults) {
    std::string action = fault.error.empty() ? "signal=" + fault.signal : "error=" + fault.error;
    wrapped.insert(wrapped.end(), {"-e", "inject=" + fault.syscall + ":" + action +
                                             ":when=" + std::to_string(fault.nth)});
  }
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

}  // namespace veldc::testing

namespace veldc::testing {

// Has strace write its table of call counts, children included, to the summary file, which
// SystemCallsIn and NamedSystemCallsIn read after the run.
std::vector<std::string> CountingSystemCalls(const std::string& summary,
                                             const std::vector<std::string>& argv) {
  std::vector<std::string> out = {"strace", "-f", "-c", "-o", summary, "-E", UntracedLeakCheck()};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

namespace {

// Calls per system call name in a summary; false when it cannot be read.
bool ReadSummary(const std::string& summary, std::map<std::string, int64_t>* calls) {
  std::ifstream in(summary);
  if (!in) return false;
  // Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // The errors column may be blank, so a row has five or six words; the name is taken from the
    // end and the count from index 3. "40.00 0.000120 12 10 2 openat" counts 10.
    if (w.size() < 5 || w.back() == "total" || w.back() == "syscall") continue;
    // Drops the rows of dashes, which would otherwise reach stoll.
    if (w[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    (*calls)[w.back()] += std::stoll(w[3]);
  }
  return true;
}

}  // namespace

int64_t NamedSystemCallsIn(const std::string& summary, const std::vector<std::string>& names) {
  std::map<std::string, int64_t> calls;
  if (!ReadSummary(summary, &calls)) return -1;
  int64_t total = 0;
  // A call missing from the summary adds 0, so a readable summary with none of the names gives 0,
  // not -1.
  for (const std::string& name : names) total += calls[name];
  return total;
}

// Several names stand for the same kind of lookup, since the C library and the machine decide
// which one is used.
const std::vector<std::string>& LookupSystemCalls() {
  static const std::vector<std::string> names = {"newfstatat", "stat",  "lstat",  "statx",
                                                 "openat",     "open",  "access", "getdents64",
                                                 "unlink",     "rename"};
  return names;
}

int64_t SystemCallsIn(const std::string& summary, const std::vector<std::string>& except) {
  std::ifstream in(summary);
  if (!in) return -1;
  // Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
  int64_t total = 0;
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 5 || w.back() == "total" || w.back() == "syscall") continue;
    if (w[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    if (std::find(except.begin(), except.end(), w.back()) != except.end()) continue;
    total += std::stoll(w[3]);
    any = true;
  }
  // Unlike NamedSystemCallsIn, a summary with no row left to count gives -1, also when every row
  // was excepted.
  return any ? total : -1;
}

}  // namespace veldc::testing
