// File calls whose host call fails, made to fail by strace's fault injection in a
// small probe program: the sharing check, the release of a region lock, the directory
// of a replaced file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::platform {
namespace {

using veldc::testing::Fault;
using veldc::testing::ProcessResult;
using veldc::testing::ReadFile;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;
using veldc::testing::WithFault;
using veldc::testing::WriteFile;

class HostFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELDC_NATIVE_ONLY("strace's fault injection");
    VELDC_NEED_TOOL("strace");
    ASSERT_TRUE(veldc::testing::Exists(probe_)) << probe_ << " is not built";
  }

  // The probe's output under the fault; the trace, when asked for, in `log`.
  std::string Probe(const Fault& fault, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {probe_};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(WithFault(fault, argv), "");
    EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
    return r.output;
  }

  // The traced call the fault hit.
  std::string Injected(const std::string& log) {
    const std::string trace = ReadFile(log);
    const size_t at = trace.find("(INJECTED)");
    if (at == std::string::npos) return "";
    const size_t start = trace.rfind('\n', at);
    return trace.substr(start == std::string::npos ? 0 : start + 1, at - start);
  }

  TempDir dir;
  const std::string probe_ = std::string(VELDC_TEST_DIR) + "/veldc_file_probe";
};

// A check that cannot be made grants nothing: the open fails with the host's error (not
// with 5, which callers take for another program's open and wait out), as it does when
// the share lock itself cannot be taken.
TEST_F(HostFaultTest, ASharingCheckThatFailsRefusesTheOpen) {
  const std::string file = dir / "SHARED.DAT";
  WriteFile(file, "0123456789");
  ASSERT_EQ(RunProcess({probe_, "open", "read", file}, "").output, "open: 0\n");
  struct Case {
    const char* mode;
    int nth;            // the nth fcntl on the file
    const char* which;  // the call that then fails
  } cases[] = {
      {"read", 1, "F_OFD_SETLK"},
      {"read", 2, "F_OFD_GETLK"},
      {"update", 3, "F_OFD_GETLK"},
  };
  for (const Case& c : cases) {
    Fault fault{"fcntl", c.nth, "ENOLCK"};
    fault.paths = {file};
    fault.log = dir / "trace.txt";
    EXPECT_EQ(Probe(fault, {"open", c.mode, file}),
              "open: " + std::to_string(kDosWriteFault) + "\n")
        << c.mode << " " << c.nth;
    EXPECT_NE(Injected(fault.log).find(c.which), std::string::npos)
        << c.mode << " " << c.nth << ": " << Injected(fault.log);
  }
}

// The kernel kept the lock, so the file keeps it too: another open still cannot take the
// region, and releasing it again works.
TEST_F(HostFaultTest, ARegionTheHostDidNotReleaseStaysHeld) {
  const std::string file = dir / "LOCKED.DAT";
  WriteFile(file, std::string(20, 'x'));
  Fault fault{"fcntl", 2, "ENOLCK"};
  fault.paths = {file};
  fault.log = dir / "trace.txt";
  EXPECT_EQ(Probe(fault, {"unlock", file}),
            "unlock: " + std::to_string(kDosWriteFault) +
                " again: 0 other: " + std::to_string(kDosLockViolation) + "\n");
  EXPECT_NE(Injected(fault.log).find("F_UNLCK"), std::string::npos) << Injected(fault.log);
}

// A rename that happened is reported as such, also when the directory cannot be put on
// disk afterwards; a rename that failed leaves the source where it was.
TEST_F(HostFaultTest, AReplacementSaysWhetherTheNewFileTookTheName) {
  struct Case {
    const char* call;
    const char* error;
    std::string expected;
    const char* target;  // what the target holds afterwards
  } cases[] = {
      {"fsync", "ENOSPC", "replace: " + std::to_string(kDosDiskFull) + " replaced: 1\n", "new"},
      {"rename", "EACCES", "replace: " + std::to_string(kDosAccessDenied) + " replaced: 0\n",
       "old"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "USERS.DAT", "old");
    WriteFile(dir / "USER.TMP", "new");
    Fault fault{c.call, 1, c.error};
    // The directory's own fsync, or the rename of the new file (strace matches a
    // rename by its first name).
    fault.paths = {std::string(c.call) == "fsync" ? dir.str() : dir / "USER.TMP"};
    fault.log = dir / "trace.txt";
    EXPECT_EQ(Probe(fault, {"replace", dir / "USER.TMP", dir / "USERS.DAT"}), c.expected) << c.call;
    EXPECT_NE(Injected(fault.log).find(c.call), std::string::npos) << Injected(fault.log);
    EXPECT_EQ(ReadFile(dir / "USERS.DAT"), c.target) << c.call;
    EXPECT_EQ(veldc::testing::Exists(dir / "USER.TMP"), std::string(c.target) == "old") << c.call;
  }
}

}  // namespace
}  // namespace veldc::platform
