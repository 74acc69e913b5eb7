/*
 * Starts another program, optionally captures its output, waits for it under an optional time
 * limit, and searches for executables by name. RunProgram settles the program's path first,
 * through FindProgram for a bare name or ResolvePath for one with a separator, then prepares
 * descriptors, process group and environment for posix_spawn. With capture on, it drains the pipe
 * before it waits, so a child with much output cannot block on a full pipe. WaitForChild then
 * reaps the child and is where a time limit is enforced. One clock reading taken before the spawn
 * makes reading and waiting share a single limit.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/clock.h"
#include "platform/command_text.h"
#include "platform/dos_error.h"
#include "platform/path.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace veldc::platform {
namespace {

// How long a child that ran past its limit has to end after SIGTERM before it is killed.
constexpr int kEndGraceMs = 2000;

// This program's environment with the changes applied, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool changed = false;
    // Names compare case-sensitively and whole. With A=0, B=2 and C=3 inherited, setting A to 1
    // and giving B no value yields C=3, A=1: both old entries are dropped here, and only a change
    // with a value is added back below.
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

// Waits for the child; 0, or the DOS code when waiting failed. With a limit the child
// is polled, and ended once the limit has passed.
int WaitForChild(pid_t pid, bool ownGroup, int timeLimitMs, int* status, bool* timedOut) {
  // A negative pid makes kill address the whole process group. This works only because the child
  // was spawned as leader of a group whose id is its own pid.
  const pid_t target = ownGroup ? -pid : pid;
  const int64_t start = MonotonicMs();
  int signalled = 0;  // 0 none yet, then SIGTERM, then SIGKILL
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which lets the loop check the clock; without a
    // limit the call simply blocks.
    pid_t got = waitpid(pid, status, timeLimitMs > 0 ? WNOHANG : 0);
    if (got == pid) {
      // What the ended child started may still run in its group.
      if (signalled != 0 && ownGroup) kill(target, SIGKILL);
      return 0;
    }
    if (got < 0 && errno != EINTR) return DosErrorFromErrno(errno);
    // Without a limit, only an interrupted wait gets this far, and it is retried at once.
    if (timeLimitMs <= 0 || got < 0) continue;
    const int64_t waitedMs = MonotonicMs() - start;
    if (signalled == 0 && waitedMs >= timeLimitMs) {
      *timedOut = true;
      // The loop goes on after signalling, since the child must still be reaped. With a limit of
      // 5000 ms, SIGTERM is sent at about 5000 and SIGKILL at about 7000, both counted from the
      // start of this wait.
      kill(target, SIGTERM);
      signalled = SIGTERM;
    } else if (signalled == SIGTERM && waitedMs >= timeLimitMs + kEndGraceMs) {
      kill(target, SIGKILL);
      signalled = SIGKILL;
    }
    constexpr int kStepMs = 10;
    struct timespec step = {0, kStepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // The regular-file test is needed because a directory with search permission also passes X_OK.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

ChildResult RunProgram(const std::vector<std::string>& argv, const ChildIo& io) {
  ChildResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = kDosFileNotFound;
    return result;
  }
  std::string program = argv[0];
  // Only the path to execute is looked up; the child still receives argv[0] as the caller wrote
  // it.
  if (program.find('/') == std::string::npos && program.find('\\') == std::string::npos) {
    program = FindProgram(program, {});
    if (program.empty()) {
      result.error = kDosFileNotFound;
      return result;
    }
  } else {
    ResolvedPath resolved = ResolvePath(program);
    if (resolved.error != 0) {
      result.error = resolved.error;
      return result;
    }
    program = resolved.path;
  }

  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps the original pipe descriptors out of the child. The copies that dup2 makes
  // on 1 and 2 do not carry the flag, so they survive the exec.
  if (io.capture && pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = DosErrorFromErrno(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (io.inputFromNull) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string outPath;
  if (io.capture) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  } else {
    switch (io.output) {
      case ChildOutput::kInherit:
        break;
      case ChildOutput::kNull:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        break;
      case ChildOutput::kFile: {
        ResolvedPath resolved = ResolvePath(io.path);
        outPath = resolved.path;
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0666);
        break;
      }
      case ChildOutput::kDescriptor:
        if (io.descriptor >= 0) posix_spawn_file_actions_adddup2(&actions, io.descriptor, 1);
        break;
    }
    // File actions run in the order they were added, so descriptor 2 is copied from 1 after 1 has
    // been redirected.
    if (io.output != ChildOutput::kInherit && io.errorsWithOutput)
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to the strings in argv, which must stay unchanged until the spawn returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  struct sigaction oldTtou {};
  if (io.ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's pid, the id WaitForChild signals.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Out of the terminal's foreground group, a child writing on the local console
    // would be stopped where the terminal asks for that; an ignored SIGTTOU is
    // inherited and lets it write.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The disposition belongs to the whole process, so it is changed only around the spawn and put
    // back right after it, whether or not the spawn succeeded.
    sigaction(SIGTTOU, &ignore, &oldTtou);
  }
  std::vector<std::string> envEntries;
  std::vector<char*> envp;
  if (!io.environment.empty()) {
    envEntries = ChildEnvironment(io.environment);
    // Pointers are taken only once envEntries is complete, because a growing vector would move its
    // strings.
    for (std::string& e : envEntries) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  pid_t pid = 0;
  const int64_t started = MonotonicMs();
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(),
                       envp.empty() ? environ : envp.data());
  if (io.ownProcessGroup) sigaction(SIGTTOU, &oldTtou, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // As long as this process held the write end, read would never report end of file.
  if (io.capture) close(pipeFds[1]);
  if (rc != 0) {
    if (io.capture) close(pipeFds[0]);
    // posix_spawn returns the error number itself, so rc is converted here and not errno.
    result.error = rc == ENOENT ? kDosFileNotFound : DosErrorFromErrno(rc);
    return result;
  }
  if (io.capture) {
    // Read to the end (the child's exit closes its end) or the time limit, keeping the
    // last bytes.
    char buffer[4096];
    for (;;) {
      int waitMs = -1;
      if (io.timeLimitMs > 0) {
        // Recomputed on each pass, so steady output cannot extend the limit: with 3000 ms allowed
        // and 1200 gone, poll waits at most 1800. Running out only ends the reading; timedOut is
        // left to WaitForChild.
        const int64_t left = io.timeLimitMs - (MonotonicMs() - started);
        if (left <= 0) break;
        waitMs = static_cast<int>(left);
      }
      struct pollfd readable = {pipeFds[0], POLLIN, 0};
      const int ready = poll(&readable, 1, waitMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result.output.append(buffer, static_cast<size_t>(got));
      // Trimming after each read bounds the buffer to kCapturedBytes plus one read of at most 4096
      // bytes.
      if (result.output.size() > kCapturedBytes)
        result.output.erase(0, result.output.size() - kCapturedBytes);
    }
    close(pipeFds[0]);
  }
  int limitMs = io.timeLimitMs;
  // What is left after reading, but at least 1, since 0 would mean no limit: 3000 allowed with
  // 3100 gone gives 1, and a child still running is then soon sent SIGTERM.
  if (limitMs > 0)
    limitMs = static_cast<int>(std::max<int64_t>(1, limitMs - (MonotonicMs() - started)));
  int status = 0;
  if (int waitError = WaitForChild(pid, io.ownProcessGroup, limitMs, &status, &result.timedOut);
      waitError != 0) {
    result.error = waitError;
    return result;
  }
  // A child that ended by itself sets exitStatus and one killed by a signal sets signal; neither
  // counts as an error of the run.
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::string FindProgram(std::string_view name, const std::vector<std::string>& directories) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    ResolvedPath resolved = ResolvePath(name);
    return resolved.error == 0 && IsExecutableFile(resolved.path) ? resolved.path : std::string();
  }
  // The given directories come before those of PATH, and the first executable match wins.
  std::vector<std::string> dirs = directories;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      // An empty entry stands for the current directory: "/bin::/usr/bin" gives /bin, . and
      // /usr/bin.
      dirs.emplace_back(dir.empty() ? "." : std::string(dir));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const std::string& dir : dirs) {
    // ResolvePath ignores case where the exact name is absent, so the path returned may be spelled
    // differently from the name asked for.
    ResolvedPath resolved = ResolvePath(WithTrailingSeparator(dir) + std::string(name));
    if (resolved.error == 0 && IsExecutableFile(resolved.path)) return resolved.path;
  }
  return {};
}

// The sysop's shell here is a POSIX one.
std::string PastableCommandLine(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment,
    const std::vector<std::string>& argv) {
  return PosixCommandLine(environment, argv);
}

int ProcessId() {
  return static_cast<int>(getpid());
}

}  // namespace veldc::platform
