#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Starting another program and waiting for it. Programs are always started with an
// argument vector, never through a shell, so no text in the arguments can change
// what runs.

namespace veldc::platform {

enum class ChildOutput {
  kInherit,     // the child writes where this program writes
  kNull,        // the child's output is discarded
  kFile,        // appended to the file named by `path`
  kDescriptor,  // to the host descriptor `descriptor` (platform code only)
};

struct ChildIo {
  ChildOutput output = ChildOutput::kInherit;
  std::string path;
  int descriptor = -1;
  bool errorsWithOutput = true;  // standard error goes where standard output goes
  bool inputFromNull = true;     // the child reads nothing of this program's input
  // The child runs in a process group of its own, so that a hang-up or interrupt sent
  // to this program's group does not reach it and it can finish what it writes.
  bool ownProcessGroup = false;
  // The child's output and errors come back in ChildResult::output instead of going
  // to `output`: the caller shows them itself and can read why the child failed.
  bool capture = false;
  // Variables set in the child's environment on top of this program's own; a name
  // without a value is removed from it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // 0: wait for the child however long it runs. Otherwise, once this many
  // milliseconds have passed, the child (its whole group when it has one of its own)
  // is asked to end with SIGTERM and, if it has not ended a moment later, killed.
  int timeLimitMs = 0;
};

struct ChildResult {
  int error = 0;          // 0 when the program ran; 2 not found, 5 not executable, others
  int exitStatus = -1;    // the child's exit status; -1 when it did not exit normally
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // it was ended because it ran past timeLimitMs
  std::string output;     // with capture: what it wrote (the last kCapturedBytes)
};

constexpr size_t kCapturedBytes = 65536;

// Runs argv[0] (a path, or a name searched on PATH) with the arguments and waits.
ChildResult RunProgram(const std::vector<std::string>& argv, const ChildIo& io = {});

// The full host path of an executable program: `name` itself when it holds a
// separator, else the first match in `directories` and then on PATH, each tried as
// written and ignoring case. Empty when there is none.
std::string FindProgram(std::string_view name, const std::vector<std::string>& directories);

// The command a sysop pastes into this host's shell to run argv with these variables
// (as in ChildIo::environment): nothing in a word can make the shell run anything else.
// Where no form exists that the shell passes on unchanged, a line that runs nothing,
// says why and lists the words to be typed by hand.
std::string PastableCommandLine(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment,
    const std::vector<std::string>& argv);

// This process's id, for names that must differ between nodes or runs.
int ProcessId();

}  // namespace veldc::platform
