// The poster killed (or hung up) at every file write of a save, in turn, for each kind
// of message base: the next save cuts back what the kill left, and the base stays
// whole, every number used once and every text its own.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "base_kinds.h"
#include "poster/bases/fido_format.h"
#include "stress_support.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using stress::BaseKind;
using stress::FileCall;
using stress::StoredMessage;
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

class PosterCrashTest : public ::testing::TestWithParam<BaseKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(BinPath("vdcimprt"))) << "vdcimprt is not built";
    VELDC_NEED_TOOL("strace");
  }

  std::string Base() const { return dir / "msg"; }
  const BaseKind& Kind() const { return GetParam(); }

  // The poster's command for one message file holding `tag`'s text.
  std::vector<std::string> Post(const std::string& tag) {
    const std::string file = dir / (tag + ".TXT");
    std::string bytes = "%TSomeone_Else\r\n";
    for (char c : Text(tag)) bytes += c == '\r' ? std::string("\r\n") : std::string(1, c);
    WriteFile(file, bytes);
    return {BinPath("vdcimprt"), file, Kind().AreaWord(Base()), "-SCrash_test", "-E"};
  }

  // A fresh base holding two messages.
  void Reset() {
    fs::remove_all(Base());
    ASSERT_TRUE(Kind().Create(Base()));
    for (const char* tag : {"first", "second"})
      ASSERT_EQ(RunProcess(Post(tag), "").exitStatus, 0) << tag;
  }

  // The run that may be cut short: its signal, and whether its text file was kept.
  struct Cut {
    int signal = 0;
    bool textKept = false;
  };
  // What the cut run left is then made old enough for the next save to erase.
  Cut RunCut(const veldc::testing::Fault& fault) {
    Cut cut;
    cut.signal = RunProcess(veldc::testing::WithFault(fault, Post("killed")), "").signal;
    cut.textKept = Exists(dir / "killed.TXT");
    Kind().AgeLeftovers(Base(), fido::kDeadComposerSeconds + 60);
    return cut;
  }

  // The board after a run that may have been cut short and one that ran to the end:
  // whole, the two messages from before, the killed one whole or not there (and then
  // its text file kept), the last.
  void CheckBoard(bool killedOneMustBeThere, bool textKept) {
    std::vector<StoredMessage> messages;
    ASSERT_TRUE(Kind().IsWhole(Base(), &messages));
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
    if (messages.size() == 3) {
      EXPECT_TRUE(textKept) << "the cut message is neither posted nor kept";
    }
    EXPECT_EQ(messages.back().text, Text("after"));
    // Nothing but the base's own files is left in its directory: not even what the
    // cut run may have left, which the save after it erased.
    EXPECT_EQ(Kind().StrayFiles(Base()), std::vector<std::string>{});
  }

  // Damage inside what the base committed, which the next save puts right: for Hudson
  // msgidx.bbs one record short and the total counted high (both rebuilt from the
  // headers), for Ezycom the area's count high.
  void Damage() {
    auto change = [](const std::string& path, const std::function<void(std::string&)>& f) {
      std::string bytes = veldc::testing::ReadFile(path);
      f(bytes);
      WriteFile(path, bytes);
    };
    if (Kind().letter == 'H') {
      change(Base() + "/msgidx.bbs", [](std::string& b) { b.resize(b.size() - 3); });
      change(Base() + "/msginfo.bbs", [](std::string& b) { b[4] = 8; });
    } else if (Kind().letter == 'E') {
      change(Base() + "/msgcount.bbs", [](std::string& b) { b[2 * 6] = 8; });
    }
  }

  // Every file of the base, by its path below the base directory.
  std::map<std::string, std::string> BaseFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(Base()))
      if (e.is_regular_file())
        files[fs::relative(e.path(), Base()).string()] = veldc::testing::ReadFile(e.path());
    return files;
  }

  // Where a save into the base writes: a run recorded without a kill.
  std::vector<FileCall> SaveCalls(bool damaged = false) {
    Reset();
    if (damaged) Damage();
    if (::testing::Test::HasFatalFailure()) return {};
    const std::string trace = dir / "trace.txt";
    EXPECT_EQ(RunProcess(stress::Traced(trace, Post("killed")), "").exitStatus, 0);
    return stress::FileCallsIn(trace, stress::RealPath(Base()));
  }

  TempDir dir;
};

TEST_P(PosterCrashTest, AKillAtAnyWriteOfASaveLeavesNothingTheNextSaveCannotCutBack) {
  const std::vector<FileCall> calls = SaveCalls();
  // Hudson: text, header, both indexes, the counters; any kind: the message and its sync.
  ASSERT_GE(calls.size(), Kind().letter == 'H' ? 5u : 2u);
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    const Cut killed = RunCut({call.syscall, call.nth});
    ASSERT_EQ(killed.signal, SIGKILL) << "the save did not reach this write";
    ProcessResult after = RunProcess(Post("after"), "");
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    CheckBoard(false, killed.textKept);
  }
}

// The order of a Hudson save's writes.
class HudsonCrashTest : public PosterCrashTest {};

TEST_P(HudsonCrashTest, TheCountersAreWrittenOnlyOnceTheMessageIsOnDisk) {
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

TEST_P(PosterCrashTest, AHangUpDuringASaveEndsThePosterOnlyOnceTheMessageIsSaved) {
  const std::vector<FileCall> calls = SaveCalls();
  ASSERT_GE(calls.size(), Kind().letter == 'H' ? 5u : 2u);
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    veldc::testing::Fault hangUp{call.syscall, call.nth};
    hangUp.signal = "HUP";
    const Cut hungUp = RunCut(hangUp);
    EXPECT_EQ(hungUp.signal, SIGHUP);
    ProcessResult after = RunProcess(Post("after"), "");
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    // A *.MSG message is composed in a file of its own before the save: a hang-up then
    // ends the poster with nothing in the base and the text file kept.
    CheckBoard(Kind().letter != 'F', hungUp.textKept);
  }
}

// Bases whose damage the save puts right before it appends.
class DamagedBaseCrashTest : public PosterCrashTest {};

TEST_P(DamagedBaseCrashTest, AKillWhileADamagedBaseIsPutRightLeavesNothingTheNextSaveCannotFinish) {
  const std::vector<FileCall> calls = SaveCalls(true);
  ASSERT_GE(calls.size(), Kind().letter == 'H' ? 7u : 3u);  // the repair's writes among them
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    Damage();
    const Cut killed = RunCut({call.syscall, call.nth});
    ASSERT_EQ(killed.signal, SIGKILL) << "the save did not reach this write";
    ProcessResult after = RunProcess(Post("after"), "");
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    CheckBoard(false, killed.textKept);
  }
}

// Host calls that fail (not a kill) during a save.
class HostFailureTest : public PosterCrashTest {};

TEST_P(HostFailureTest, ASyncThatFailsFailsTheSaveKeepsTheTextAndLeavesTheBaseAsItWas) {
  std::vector<int> syncs;
  for (const FileCall& call : SaveCalls())
    if (call.syscall == "fsync") syncs.push_back(call.nth);
  ASSERT_GE(syncs.size(), Kind().letter == 'H' ? 5u : 2u);
  for (int nth : syncs) {
    SCOPED_TRACE("fsync #" + std::to_string(nth));
    Reset();
    const auto before = BaseFiles();
    ProcessResult failed =
        RunProcess(veldc::testing::WithFault({"fsync", nth, "EIO"}, Post("failed")), "");
    EXPECT_EQ(failed.exitStatus, 2) << failed.output;
    EXPECT_NE(failed.output.find(" \xFE Error saving message\n"), std::string::npos)
        << failed.output;
    EXPECT_TRUE(Exists(dir / "failed.TXT"));
    EXPECT_EQ(BaseFiles(), before);
    ASSERT_EQ(RunProcess(Post("after"), "").exitStatus, 0);
    std::vector<StoredMessage> messages;
    ASSERT_TRUE(Kind().IsWhole(Base(), &messages));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].text, Text("after"));
  }
}

// The writers' lock is let go once the message is on disk: an unlock the host refuses
// then does not undo a complete message (the poster would keep its text and post it a
// second time); the lock goes with the file.
TEST_P(HudsonCrashTest, AnUnlockThatFailsAfterTheMessageIsOnDiskLeavesItPostedOnce) {
  Reset();
  const std::string trace = dir / "locks.txt";
  std::vector<std::string> traced = {
      "strace", "-qq", "-o", trace, "-E", veldc::testing::UntracedLeakCheck(), "-e", "trace=fcntl"};
  for (const std::string& word : Post("traced")) traced.push_back(word);
  ASSERT_EQ(RunProcess(traced, "").exitStatus, 0);
  int nth = 0, unlock = 0;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("fcntl(", 0) != 0) continue;
    ++nth;
    if (line.find("F_UNLCK") != std::string::npos && line.find("l_start=406") != std::string::npos)
      unlock = nth;
  }
  ASSERT_GT(unlock, 0) << "no unlock of the writers' lock in the trace";
  Reset();
  ProcessResult posted =
      RunProcess(veldc::testing::WithFault({"fcntl", unlock, "EIO"}, Post("unlocked")), "");
  EXPECT_EQ(posted.exitStatus, 0) << posted.output;
  EXPECT_FALSE(Exists(dir / "unlocked.TXT"));
  ASSERT_EQ(RunProcess(Post("after"), "").exitStatus, 0);
  std::vector<StoredMessage> messages;
  ASSERT_TRUE(Kind().IsWhole(Base(), &messages));
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2].text, Text("unlocked"));
  EXPECT_EQ(messages[3].text, Text("after"));
}

// Ezycom's writers' lock is its text file held open deny-write: the close lets it go.
class EzycomHostFailureTest : public PosterCrashTest {};

TEST_P(EzycomHostFailureTest,
       AFailedCloseOfTheWritersLockAfterTheMessageIsOnDiskLeavesItPostedOnce) {
  Reset();
  const std::string trace = dir / "closes.txt";
  std::vector<std::string> traced = {
      "strace", "-qq",        "-y", "-o", trace, "-E", veldc::testing::UntracedLeakCheck(),
      "-e",     "trace=close"};
  for (const std::string& word : Post("traced")) traced.push_back(word);
  ASSERT_EQ(RunProcess(traced, "").exitStatus, 0);
  int nth = 0, writer = 0;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line) && writer == 0;) {
    if (line.rfind("close(", 0) != 0) continue;
    ++nth;
    if (line.find("msgt007.bbs>") != std::string::npos) writer = nth;
  }
  ASSERT_GT(writer, 0) << "no close of the text file in the trace";
  Reset();
  ProcessResult posted =
      RunProcess(veldc::testing::WithFault({"close", writer, "EIO"}, Post("closed")), "");
  EXPECT_EQ(posted.exitStatus, 0) << posted.output;
  EXPECT_FALSE(Exists(dir / "closed.TXT"));
  ASSERT_EQ(RunProcess(Post("after"), "").exitStatus, 0);
  std::vector<StoredMessage> messages;
  ASSERT_TRUE(Kind().IsWhole(Base(), &messages));
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2].text, Text("closed"));
  EXPECT_EQ(messages[3].text, Text("after"));
}

INSTANTIATE_TEST_SUITE_P(EachBaseKind, PosterCrashTest, ::testing::ValuesIn(stress::AllBaseKinds()),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Hudson, HudsonCrashTest, ::testing::Values(stress::AllBaseKinds()[0]),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(HudsonAndEzycom, DamagedBaseCrashTest,
                         ::testing::Values(stress::AllBaseKinds()[0], stress::AllBaseKinds()[3]),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Ezycom, EzycomHostFailureTest,
                         ::testing::Values(stress::AllBaseKinds()[3]),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(HudsonAndEzycom, HostFailureTest,
                         ::testing::Values(stress::AllBaseKinds()[0], stress::AllBaseKinds()[3]),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace veldc::poster
