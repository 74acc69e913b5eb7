// Save & Exit killed at every step: VDCSETUP.CFG and VELDCHIT.CFG each hold the old
// setup or the new one, never a mixture or a part. The setup runs on the scripted
// screen in this test program started again under strace.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/console/screen.h"
#include "platform/console/scripted_backend.h"
#include "setup/keyword_file.h"
#include "setup/setup_app.h"
#include "shared/setup_record.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::setup {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

constexpr const char* kChildVariable = "VELDC_SAVE_SETUP_IN";

shared::SetupRecord Named(const std::string& dir, const char* systemName) {
  shared::SetupRecord r = shared::NewSetupRecord(dir);
  r.SystemName = systemName;
  r.Image = r.Encode();
  return r;
}

std::string Bytes(const shared::SetupRecord& r) {
  auto image = r.Encode();
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// The directory as the setup names it (VELDF upper-cased).
std::string Upper(std::string dir) {
  for (char& c : dir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return dir;
}

// The body the killed runs execute in the directory they name: the system name changed
// in Site Info, then saved. An ordinary test run saves in a directory of its own.
TEST(SaveChild, ChangeTheNameAndSave) {
  const char* dir = std::getenv(kChildVariable);
  TempDir own;
  const std::string where = dir != nullptr ? dir : own.str();
  if (dir == nullptr) {
    WriteFile(own / "VDCSETUP.CFG", Bytes(Named(Upper(where), "Old BBS")));
    WriteFile(own / "VELDCHIT.CFG", KeywordFileText(Named(Upper(where), "Old BBS")));
  }
  const char* veldf = std::getenv("VELDF");
  const std::string saved = veldf != nullptr ? veldf : "";
  setenv("VELDF", where.c_str(), 1);
  using console::CharKey;
  using console::ExtendedKey;
  console::ScriptedBackend backend;
  backend.Add({ExtendedKey(console::scan::kRight), ExtendedKey(console::scan::kDown),
               CharKey(console::kEnter), CharKey(console::kEnter)});
  backend.Type("New BBS");
  backend.Add({CharKey(console::kEnter), CharKey(console::kEscape), CharKey(console::kEscape),
               ExtendedKey(console::scan::kDown), ExtendedKey(console::scan::kDown),
               CharKey(console::kEnter), CharKey('s')});  // saved anyway: a new setup's area is 0
  console::Screen screen(&backend);
  const SetupOutcome outcome = RunSetup(screen, SetupOptions{[](int) {}});
  if (dir != nullptr) {
    // The run under strace tells its outcome; its test judges it.
    std::printf("exit code %d\n", outcome.exitCode);
    for (const std::string& message : outcome.messages) std::printf("%s\n", message.c_str());
    return;
  }
  EXPECT_EQ(outcome.exitCode, 0);
  if (veldf != nullptr)
    setenv("VELDF", saved.c_str(), 1);
  else
    unsetenv("VELDF");
  EXPECT_EQ(ReadFile(own / "VDCSETUP.CFG"), Bytes(Named(Upper(where), "New BBS")));
  EXPECT_EQ(ReadFile(own / "VELDCHIT.CFG"), KeywordFileText(Named(Upper(where), "New BBS")));
}

TEST(SaveKillTest, AKillAtAnyStepLeavesEachFileOldOrNew) {
  VELDC_NEED_TOOL("strace");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  TempDir dir;
  const std::string upper = Upper(dir.str());
  const shared::SetupRecord before = Named(upper, "Old BBS");
  const shared::SetupRecord after = Named(upper, "New BBS");
  const std::string oldKeywords = KeywordFileText(before);
  const std::string newKeywords = KeywordFileText(after);
  veldc::testing::ProcessOptions options;
  options.setEnv[kChildVariable] = dir.str();
  options.timeout = std::chrono::milliseconds(60000);
  // The leak checker cannot work in a traced program.
  options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";

  for (const char* call : {"openat", "write", "fsync", "close", "rename"}) {
    bool finished = false;
    for (int nth = 1; nth <= 400 && !finished; ++nth) {
      WriteFile(dir / "VDCSETUP.CFG", Bytes(before));
      WriteFile(dir / "VELDCHIT.CFG", oldKeywords);
      const veldc::testing::ProcessResult r = veldc::testing::RunProcess(
          veldc::testing::WithFault({call, nth}, {self, "--gtest_filter=SaveChild.*"}), "",
          options);
      ASSERT_FALSE(r.timedOut) << call << " " << nth;
      finished = r.signal != SIGKILL;
      const std::string setup = ReadFile(dir / "VDCSETUP.CFG");
      const std::string keywords = ReadFile(dir / "VELDCHIT.CFG");
      if (finished) {
        ASSERT_EQ(r.exitStatus, 0) << call << " " << nth << r.output << r.errors;
        EXPECT_NE(r.output.find("exit code 0\n"), std::string::npos) << call << " " << nth;
        EXPECT_EQ(setup, Bytes(after)) << call << " " << nth;
        EXPECT_EQ(keywords, newKeywords) << call << " " << nth;
        continue;
      }
      EXPECT_TRUE(setup == Bytes(before) || setup == Bytes(after)) << call << " killed at " << nth;
      EXPECT_TRUE(keywords == oldKeywords || keywords == newKeywords)
          << call << " killed at " << nth;
    }
    EXPECT_TRUE(finished) << call;
  }
}

// The new keyword file took its name but the directory did not reach the disk: the
// door reads the new file, so the sysop is told it was written, and of the risk.
TEST(SaveKillTest, AKeywordFileWhoseDirectoryIsNotOnDiskIsToldAsWritten) {
  VELDC_NEED_TOOL("strace");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  TempDir dir;
  const std::string upper = Upper(dir.str());
  WriteFile(dir / "VDCSETUP.CFG", Bytes(Named(upper, "Old BBS")));
  WriteFile(dir / "VELDCHIT.CFG", KeywordFileText(Named(upper, "Old BBS")));
  veldc::testing::ProcessOptions options;
  options.setEnv[kChildVariable] = dir.str();
  options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
  // The only fsync of the directory itself is the keyword file's replacement.
  veldc::testing::Fault fault{"fsync", 1, "ENOSPC"};
  fault.paths = {dir.str()};
  const veldc::testing::ProcessResult r = veldc::testing::RunProcess(
      veldc::testing::WithFault(fault, {self, "--gtest_filter=SaveChild.*"}), "", options);
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find("exit code 1\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("VELDCHIT.CFG was written, but its directory did not reach the disk"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("could not be written"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), Bytes(Named(upper, "New BBS")));
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.CFG"), KeywordFileText(Named(upper, "New BBS")));
  EXPECT_FALSE(std::filesystem::exists(dir / "VELDCHIT.NEW"));
}

}  // namespace
}  // namespace veldc::setup
