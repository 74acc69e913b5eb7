// The poster killed (or hung up) at every file write of a save, in turn, for each kind
// of message base: the next save cuts back what the kill left, and the base stays
// whole, every number used once and every text its own.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

  // Where a save into the base writes: a run recorded without a kill.
  std::vector<FileCall> SaveCalls() {
    Reset();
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

INSTANTIATE_TEST_SUITE_P(EachBaseKind, PosterCrashTest, ::testing::ValuesIn(stress::AllBaseKinds()),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Hudson, HudsonCrashTest, ::testing::Values(stress::AllBaseKinds()[0]),
                         [](const ::testing::TestParamInfo<BaseKind>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace veldc::poster
