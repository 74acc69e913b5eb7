#pragma once

// Runs a program as a child, its output to /dev/null, and measures it alone: the
// wall time from spawn to exit and the child's own peak resident memory (wait4 gives
// the usage of that child, not the sum or maximum over every child of the bench).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace veldc::bench {

struct ChildRun {
  bool ok = false;  // it ran and exited with a status in `acceptedStatus`
  int exitStatus = -1;
  double seconds = 0;
  double peakMb = 0;  // ru_maxrss of the child
};

// extraEnvironment: "NAME=value" entries put before this process's environment.
inline ChildRun RunChild(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {}) {
  ChildRun run;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : extraEnvironment) env.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.ok = WIFEXITED(status);
  return run;
}

// Runs `work` (returning true on success) in a forked child and waits for it: true
// when it succeeded.
template <typename Work>
bool InChild(Work&& work) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace veldc::bench
