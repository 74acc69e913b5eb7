#pragma once

// The outside programs the tests run (strace, faketime, tmux, crashmail, ...), found
// one way for every test: by name on PATH, the way the tests then start them. A test
// that needs one begins with
//
//   VELDC_NEED_TOOL("faketime");
//
// which skips the test, saying which package brings the tool, when it is missing. In CI
// (CI=true in the environment) the test fails instead: the test command installs every
// tool, so a missing one there is a broken machine, not a reason to lose the coverage.
// Only jamnntpd may still skip in CI, where the i386 architecture cannot be added.
// The programs of this tree are no tools: a test that finds one missing fails.

#include <string>

namespace veldc::testing {

// The full path of the executable `name` on PATH; "" when there is none.
std::string FindTool(const std::string& name);

// True when CI=true is set.
bool InCi();

struct ToolCheck {
  std::string path;     // where the tool is; "" when missing
  bool fatal = false;   // missing, and the test must fail rather than skip
  std::string message;  // why the test cannot run
};
// Looks the tool up and decides what a test without it does.
ToolCheck CheckTool(const std::string& name);

// The user-mode emulator the test runs in (VELDC_EMULATOR, which ctest sets for the
// tests of a cross build); "" when it runs natively.
std::string Emulator();

}  // namespace veldc::testing

// Skips (or, in CI, fails) the test that runs this when the tool is missing. Use it in
// the test body or in SetUp, where a test can end.
#define VELDC_NEED_TOOL(name)                                                                \
  do {                                                                                       \
    const ::veldc::testing::ToolCheck veldc_tool_check_ = ::veldc::testing::CheckTool(name); \
    if (veldc_tool_check_.path.empty()) {                                                    \
      if (veldc_tool_check_.fatal) GTEST_FAIL() << veldc_tool_check_.message;                \
      GTEST_SKIP() << veldc_tool_check_.message;                                             \
    }                                                                                        \
  } while (false)

// Skips the test that runs this under a user-mode emulator, saying why, in CI too: for
// strace's fault injection, whose faults name host calls, while an emulated program's
// calls reach the host as the emulator translates them (an aarch64 program renames
// with renameat, never with rename). The native run keeps the test.
#define VELDC_NATIVE_ONLY(why)                                                              \
  do {                                                                                      \
    const std::string veldc_emulator_ = ::veldc::testing::Emulator();                       \
    if (!veldc_emulator_.empty())                                                           \
      GTEST_SKIP() << "runs natively only, not under " << veldc_emulator_ << ": " << (why); \
  } while (false)
