// The poster killed, or failing, at each write of a save into a *.MSG directory: what
// it leaves is either a whole message or no message at all, and the next post goes
// on from there.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "poster/bases/fido_area.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::Fault;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;

// Longer than the driver's 4000-byte buffer, so that a save writes more than once.
std::string LongText(const std::string& tag) {
  std::string text;
  for (int line = 0; line < 60; ++line)
    text += tag + " line " + std::to_string(line) + std::string(80, '.') + "\r";
  return text;
}

std::string AsFile(const std::string& text) {
  std::string file;
  for (char c : text) file += c == '\r' ? std::string("\r\n") : std::string(1, c);
  return file;
}

class FidoKillTest : public ::testing::Test {
 protected:
  void SetUp() override { VELDC_NEED_TOOL("strace"); }

  struct Base {
    TempDir dir;
    std::string msg = dir / "msg";
    Base() { fs::create_directory(msg); }

    ProcessResult Post(const std::string& text, const Fault* fault = nullptr) {
      if (!testing::Exists(dir / "VELDCHIT.TMP"))
        testing::WriteFile(dir / "VELDCHIT.TMP", AsFile(text));
      std::vector<std::string> argv = {testing::BinPath("vdcimprt"), "-AF" + msg};
      if (fault != nullptr) argv = testing::WithFault(*fault, argv);
      ProcessOptions options;
      options.workingDirectory = dir.str();
      return testing::RunProcess(argv, "", options);
    }

    // The texts of the numbered messages, read through the driver; every other file
    // in the directory must be no message at all.
    std::map<int32_t, std::string> Messages() const {
      std::map<int32_t, std::string> texts;
      auto area = FidoArea::Make();
      area->SetLocation(msg);
      for (area->FindFrom(0); area->Found(); area->FindNext()) {
        area->ReadText();
        EXPECT_EQ(area->Error(), 0);
        EXPECT_EQ(area->GetFrom(), "Sysop");
        EXPECT_EQ(area->GetSubject(), "Your Access Level");
        std::string text;
        while (!area->AtTextEnd()) text += static_cast<char>(area->ReadChar());
        texts[area->GetNumber()] = text;
      }
      for (const auto& e : fs::directory_iterator(msg)) {
        int32_t n = 0;
        if (fido::MessageNumberOf(e.path().filename().string(), &n)) continue;
        EXPECT_EQ(e.path().filename().string().find('.'), std::string::npos)
            << e.path() << " looks like something other than a composer's leftover";
      }
      return texts;
    }
  };
};

TEST_F(FidoKillTest, AKillAtAnyStepOfASaveLeavesWholeMessagesOrNone) {
  const std::string first = LongText("first");
  const std::string second = LongText("second");
  const std::string third = "third\r";
  for (const char* call : {"write", "fsync", "renameat2", "unlink"}) {
    bool killed = true;
    for (int nth = 1; killed && nth < 40; ++nth) {
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(nth));
      Base base;
      ASSERT_EQ(base.Post(first).exitStatus, 0);
      Fault fault{call, nth};
      ProcessResult r = base.Post(second, &fault);
      killed = r.signal == SIGKILL;
      if (!killed) {
        EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
        EXPECT_EQ(base.Messages(), (std::map<int32_t, std::string>{{2, first}, {3, second}}));
        continue;
      }
      // Seen right after the kill: the old message, and the new one only when whole.
      std::map<int32_t, std::string> seen = base.Messages();
      EXPECT_EQ(seen[2], first);
      const bool saved = seen.size() == 2;
      if (saved) {
        EXPECT_EQ(seen[3], second);
      }
      EXPECT_LE(seen.size(), 2u);

      // The next post finds its own number; a text file the killed run left is
      // posted again, once.
      const bool textLeft = testing::Exists(base.dir / "VELDCHIT.TMP");
      if (textLeft) {
        ASSERT_EQ(base.Post("").exitStatus, 0);
      }
      ASSERT_EQ(base.Post(third).exitStatus, 0);
      std::map<int32_t, std::string> expected = {{2, first}};
      int32_t next = 3;
      if (saved) expected[next++] = second;
      if (textLeft) expected[next++] = second;
      expected[next] = third;
      EXPECT_EQ(base.Messages(), expected);
    }
    EXPECT_FALSE(killed) << call << ": the run never got past the last crash point tried";
  }
}

TEST_F(FidoKillTest, AFailingWriteOrRenameSavesNothingAndKeepsTheText) {
  struct Case {
    const char* call;
    const char* error;
    const char* reason;
  } cases[] = {
      {"write", "ENOSPC", "disk full (39)"},
      {"fsync", "EIO", "(29)"},
      {"renameat2", "EACCES", "(5)"},
  };
  for (const Case& c : cases) {
    // The first such call of the save fails; calls before it that are not the save's
    // own let the message through whole.
    bool failed = false;
    for (int nth = 1; !failed && nth < 40; ++nth) {
      SCOPED_TRACE(std::string(c.call) + " " + c.error + " #" + std::to_string(nth));
      Base base;
      ASSERT_EQ(base.Post("first\r").exitStatus, 0);
      Fault fault{c.call, nth, c.error};
      ProcessResult r = base.Post(LongText("second"), &fault);
      EXPECT_EQ(r.signal, 0);
      // Under the sanitizers the call may be their runtime's own, which then gives up
      // before the poster has done anything.
      if (r.errors.find("SanitizerTool: CHECK failed") != std::string::npos) {
        EXPECT_EQ(base.Messages(), (std::map<int32_t, std::string>{{2, "first\r"}}));
        continue;
      }
      failed = r.exitStatus != 0;
      if (!failed) {
        EXPECT_EQ(base.Messages(),
                  (std::map<int32_t, std::string>{{2, "first\r"}, {3, LongText("second")}}));
        continue;
      }
      EXPECT_EQ(r.exitStatus, 2) << r.output << r.errors;
      EXPECT_NE(r.output.find(" \xFE Error saving message\n   "), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
      EXPECT_EQ(base.Messages(), (std::map<int32_t, std::string>{{2, "first\r"}}));
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(base.msg)) names.push_back(e.path().filename());
      EXPECT_EQ(names, std::vector<std::string>{"2.msg"}) << "the temporary file stays behind";
      EXPECT_TRUE(testing::Exists(base.dir / "VELDCHIT.TMP"));

      ASSERT_EQ(base.Post("").exitStatus, 0);
      EXPECT_EQ(base.Messages(),
                (std::map<int32_t, std::string>{{2, "first\r"}, {3, LongText("second")}}));
    }
    EXPECT_TRUE(failed) << c.call << " never failed the save";
  }
}

// The composer files in the directory: eight hex digits, no extension.
std::vector<std::string> ComposerFiles(const std::string& msg) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(msg))
    if (fido::IsComposerFileName(e.path().filename().string()))
      names.push_back(e.path().filename().string());
  return names;
}

void Age(const std::string& path, int64_t seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST_F(FidoKillTest, AKilledComposersFileIsErasedByALaterSaveOnceOldAndALiveOneNever) {
  for (const char* call : {"fsync", "renameat2"}) {
    SCOPED_TRACE(call);
    Base base;
    ASSERT_EQ(base.Post("first\r").exitStatus, 0);
    Fault fault{call, 1};
    ASSERT_EQ(base.Post(LongText("second"), &fault).signal, SIGKILL);
    const std::vector<std::string> left = ComposerFiles(base.msg);
    ASSERT_EQ(left.size(), 1u) << "the killed poster left no composer file";
    const std::string dead = base.msg + "/" + left[0];

    // Posting the kept text again: the file is too new to be told from a live one.
    ASSERT_TRUE(testing::Exists(base.dir / "VELDCHIT.TMP"));
    ASSERT_EQ(base.Post("").exitStatus, 0);
    EXPECT_TRUE(testing::Exists(dead));

    // Long after, with a composer at work in this process whose file is as old.
    auto live = FidoArea::Make();
    live->SetLocation(base.msg);
    live->BeginMessage();
    live->WriteLine("live");
    ASSERT_FALSE(live->TempName().empty());
    Age(dead, fido::kDeadComposerSeconds + 60);
    Age(live->TempName(), fido::kDeadComposerSeconds + 60);
    ASSERT_EQ(base.Post("third\r").exitStatus, 0);
    EXPECT_FALSE(testing::Exists(dead)) << "the killed poster's file stays";
    EXPECT_TRUE(testing::Exists(live->TempName())) << "a live composer's file was erased";

    live->SetFrom("Sysop");
    live->SetSubject("Your Access Level");
    ASSERT_EQ(live->Save(), 0);
    EXPECT_EQ(base.Messages(),
              (std::map<int32_t, std::string>{
                  {2, "first\r"}, {3, LongText("second")}, {4, "third\r"}, {5, "live\r"}}));
    EXPECT_EQ(ComposerFiles(base.msg), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace veldc::poster
