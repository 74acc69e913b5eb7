#pragma once

// A door in a temporary directory, talking to a scripted caller.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "door/door_context.h"
#include "door_files.h"
#include "fake_door_io.h"
#include "test_support.h"

namespace veldc::door::testing {

class DoorFixture : public ::testing::Test {
 protected:
  // PATH names an empty directory for the test: a poster installed on the machine is
  // never found, only one a test puts into the door directory.
  DoorFixture() : noPrograms_(dir / "no-programs") {
    std::filesystem::create_directories(noPrograms_);
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    setenv("PATH", noPrograms_.c_str(), 1);
    ctx.filesDir = dir.str();
    ctx.setup = shared::NewSetupRecord(dir.str());
    ctx.opener = FileOpener(RetryPolicy{[this] { io.Yield(); }, 200, 1});
    ctx.today = [] { return CalendarDate{2026, 3, 10}; };
    control.CallerName = "Jane Sample";
    control.BbsName = "Harbour Light BBS";
    control.AnsiCapable = true;
    control.Baud = 38400;
    control.MinutesLeft = 45;
  }

  std::string File(const std::string& name) const { return dir / name; }

  // The caller's account, added to VELDCHIT.USR with this balance.
  void LoadAccount(int32_t balance, int32_t total = 0) {
    // Another caller comes first, so the account under test is number 1 and code that wrongly uses
    // record 0 is noticed.
    WriteAccounts(File("VELDCHIT.USR"), {AccountNamed("Someone Else", 3, 3),
                                         AccountNamed("Jane Sample", balance, total)});
    // A failed ASSERT returns from this function only: the test goes on, with accountLoaded not
    // set here.
    ASSERT_EQ(FindOrCreateAccount(ctx.opener, File("VELDCHIT.USR"), "Jane Sample", &ctx.account),
              AccountStatus::kFound);
    ctx.accountLoaded = true;
  }

  shared::AccountRecord AccountOnDisk() const {
    auto records = ReadAccounts(File("VELDCHIT.USR"));
    // Reads the position LoadAccount wrote to; with fewer than two records it gives a default
    // record instead of reading past the end.
    return records.size() > 1 ? records[1] : shared::AccountRecord{};
  }

  ~DoorFixture() override {
    if (savedPath_)
      setenv("PATH", savedPath_->c_str(), 1);
    else
      unsetenv("PATH");
  }

  veldc::testing::TempDir dir;
  std::string noPrograms_;
  std::optional<std::string> savedPath_;
  FakeDoorIo io;
  kit::KitControl control;
  // Built from io and control, so it has to be declared after them.
  DoorContext ctx{io, control};
};

// True when every byte is plain ASCII.
inline bool IsPlainAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The widest line of what the caller saw, in columns: colour descriptions take none.
// An 80-column terminal wraps a line of 80 at once, so 79 is the most that fits.
inline size_t WidestLine(const std::string& screen) {
  size_t widest = 0, columns = 0;
  bool inColour = false;
  for (char c : screen) {
    if (c == '`') {
      inColour = !inColour;
    } else if (c == '\n' || c == '\r') {
      columns = 0;
    } else if (!inColour) {
      widest = std::max(widest, ++columns);
    }
  }
  return widest;
}

inline int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  // Moves on by one character and not by the length of the piece, so overlapping matches count:
  // "aa" is found twice in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace veldc::door::testing
