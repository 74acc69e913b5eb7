// The poster killed (or hung up) at every file write of a Hudson save, in turn: the
// next save cuts back what the kill left, and the board stays whole, every number used
// once and every text its own.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "stress_support.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using stress::FileCall;
using veldc::testing::BinPath;
using veldc::testing::Exists;
using veldc::testing::ProcessResult;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Three text blocks and more, different for each message.
std::string Text(const std::string& tag) {
  std::string text = tag + "\r";
  for (int line = 0; line < 4; ++line)
    text += std::string(150, static_cast<char>('a' + line)) + " " + tag + "\r";
  return text;
}

class PosterCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(BinPath("vdcimprt"))) GTEST_SKIP() << "vdcimprt is not built";
    if (!veldc::testing::FaultToolAvailable()) GTEST_SKIP() << "strace is not installed";
  }

  std::string Base() const { return dir / "msg"; }
  std::string Location() const { return "001" + Base() + "/"; }

  // The poster's command for one message file holding `tag`'s text.
  std::vector<std::string> Post(const std::string& tag) {
    const std::string file = dir / (tag + ".TXT");
    std::string bytes = "%TSomeone_Else\r\n";
    for (char c : Text(tag)) bytes += c == '\r' ? std::string("\r\n") : std::string(1, c);
    WriteFile(file, bytes);
    return {BinPath("vdcimprt"), file, "-AH" + Location(), "-SCrash_test"};
  }

  // A fresh base holding two messages.
  void Reset() {
    fs::remove_all(Base());
    fs::create_directories(Base());
    for (const char* tag : {"first", "second"})
      ASSERT_EQ(RunProcess(Post(tag), "").exitStatus, 0) << tag;
  }

  // The board after a run that may have been cut short and one that ran to the end:
  // whole, the two messages from before, the killed one whole or not there, the last.
  void CheckBoard(bool killedOneMustBeThere) {
    std::vector<HudsonMessage> messages;
    ASSERT_TRUE(stress::HudsonBoardIsWhole(Location(), &messages));
    ASSERT_GE(messages.size(), 3u);
    ASSERT_LE(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, Text("first"));
    EXPECT_EQ(messages[1].text, Text("second"));
    if (messages.size() == 4) {
      EXPECT_EQ(messages[2].text, Text("killed"));
    }
    if (killedOneMustBeThere) {
      EXPECT_EQ(messages.size(), 4u);
    }
    EXPECT_EQ(messages.back().text, Text("after"));
    // Nothing but the base's own files is left in its directory.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Base()))
      names.insert(entry.path().filename().string());
    for (const std::string& name : names)
      EXPECT_TRUE(name == "msghdr.bbs" || name == "msgtxt.bbs" || name == "msgidx.bbs" ||
                  name == "msgtoidx.bbs" || name == "msginfo.bbs" || name == "echomail.bbs")
          << name;
  }

  // Where a save into the base writes: a run recorded without a kill.
  std::vector<FileCall> SaveCalls() {
    Reset();
    const std::string trace = dir / "trace.txt";
    EXPECT_EQ(RunProcess(stress::Traced(trace, Post("killed")), "").exitStatus, 0);
    return stress::FileCallsIn(trace, stress::RealPath(Base()));
  }

  TempDir dir;
};

TEST_F(PosterCrashTest, AKillAtAnyWriteOfASaveLeavesNothingTheNextSaveCannotCutBack) {
  const std::vector<FileCall> calls = SaveCalls();
  // Text, header, both indexes, the counters.
  ASSERT_GE(calls.size(), 5u);
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    ProcessResult killed =
        RunProcess(veldc::testing::WithFault({call.syscall, call.nth}, Post("killed")), "");
    ASSERT_EQ(killed.signal, SIGKILL) << "the save did not reach this write";
    ProcessResult after = RunProcess(Post("after"), "");
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    CheckBoard(false);
  }
}

TEST_F(PosterCrashTest, TheCountersAreWrittenOnlyOnceTheMessageIsOnDisk) {
  const std::vector<FileCall> calls = SaveCalls();
  auto at = [&](const std::string& syscall, const std::string& name) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].syscall == syscall && fs::path(calls[i].path).filename() == name) return i;
    return calls.size();
  };
  const size_t counters = at("write", "msginfo.bbs");
  ASSERT_LT(counters, calls.size());
  for (const char* name : {"msgtxt.bbs", "msghdr.bbs", "msgidx.bbs", "msgtoidx.bbs"}) {
    EXPECT_LT(at("write", name), at("fsync", name)) << name;
    EXPECT_LT(at("fsync", name), counters) << name;
  }
}

TEST_F(PosterCrashTest, AHangUpDuringASaveEndsThePosterOnlyOnceTheMessageIsSaved) {
  const std::vector<FileCall> calls = SaveCalls();
  ASSERT_GE(calls.size(), 5u);
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    veldc::testing::Fault hangUp{call.syscall, call.nth};
    hangUp.signal = "HUP";
    ProcessResult hungUp = RunProcess(veldc::testing::WithFault(hangUp, Post("killed")), "");
    EXPECT_EQ(hungUp.signal, SIGHUP);
    ProcessResult after = RunProcess(Post("after"), "");
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    CheckBoard(true);
  }
}

}  // namespace
}  // namespace veldc::poster
