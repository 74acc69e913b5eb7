/*
 * Checks the parts that keep a caller's session: the time limits, the log's format and file
 * handling, and the sysop's status line. The time tests pass the clock in as a number, so hours
 * are covered without waiting and each expected value can be worked out by hand. The log file
 * tests use real files in a temporary directory, since they depend on what happens to an open file
 * when its name is moved or removed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "door/kit/log_file.h"
#include "door/kit/status_line.h"
#include "door/kit/time_keeper.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::kit {
namespace {

constexpr int64_t kMinute = 60000;

// The cap applies before the clock starts: 45 minutes capped at 30 have 59999 ms left after 29
// minutes and 1 ms, which still counts as 1. At exactly 30 minutes nothing is left and the time is
// up. Zero or negative minutes are up at once.
TEST(TimeKeeperTest, MinutesLeftCapAndExpiry) {
  struct Case {
    int fromFile, maximum;
    int64_t elapsedMs;
    int left;
    bool up;
  } cases[] = {
      {45, 0, 0, 45, false},
      {45, 30, 0, 30, false},
      {45, 30, 29 * kMinute + 1, 1, false},
      {45, 30, 30 * kMinute, 0, true},
      {45, 0, kMinute / 2, 45, false},
      {0, 0, 0, 0, true},
      {-5, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fromFile << "/" << c.maximum << "/" << c.elapsedMs);
    TimeKeeper t;
    t.Start(1000, c.fromFile, c.maximum, 300);
    EXPECT_EQ(t.MinutesLeft(1000 + c.elapsedMs), c.left);
    EXPECT_EQ(t.TimeUp(1000 + c.elapsedMs), c.up);
  }
}

TEST(TimeKeeperTest, InactivityChangedMinutesAndChatPause) {
  TimeKeeper t;
  t.Start(0, 10, 0, 5);
  EXPECT_FALSE(t.Inactive(4999));
  EXPECT_TRUE(t.Inactive(5000));
  // The 5 second limit now runs from 4000 to 9000, so 8999 is still in time.
  t.KeyPressed(4000);
  EXPECT_FALSE(t.Inactive(8999));
  t.SetMinutesLeft(kMinute, 2);
  EXPECT_EQ(t.MinutesLeft(kMinute), 2);
  t.Pause(kMinute);
  EXPECT_FALSE(t.TimeUp(10 * kMinute));
  EXPECT_FALSE(t.Inactive(10 * kMinute));
  // Two minutes set at minute 1 end at minute 3. The pause lasted 9 minutes, so the end moves to
  // minute 12.
  t.Resume(10 * kMinute);
  EXPECT_EQ(t.MinutesLeft(10 * kMinute), 2);  // the chat took no time
  EXPECT_TRUE(t.TimeUp(12 * kMinute));

  TimeKeeper later;
  later.Start(0, 45, 0, 0);
  // At minute 1 there are 44 minutes left, so the cap of 30 moves the end to minute 31. The later
  // cap of 60 would end at minute 61 and changes nothing.
  later.Cap(kMinute, 30);
  // The new limit counts from the last key, here the start at 0, so a minute later it has long
  // passed.
  later.SetInactivityLimit(2);
  EXPECT_EQ(later.MinutesLeft(kMinute), 30);
  EXPECT_TRUE(later.Inactive(kMinute));
  later.Cap(kMinute, 60);  // a cap never adds time
  EXPECT_EQ(later.MinutesLeft(kMinute), 30);

  TimeKeeper none;
  none.Start(0, 10, 0, 0);
  EXPECT_FALSE(none.Inactive(9 * kMinute));
}

TEST(LogFormatTest, HeaderAndBothHourForms) {
  platform::LocalTime t{1995, 6, 4, 9, 5, 3, 0, 0};
  EXPECT_EQ(LogHeader(t, "VELDCHIT 1.20"), "\n----------  Sun 04 Jun 95, VELDCHIT 1.20\n");
  EXPECT_EQ(LogLine(t, "Jane entering door"), ">  9:05:03  Jane entering door\n");
  t.hour = 14;
  EXPECT_EQ(LogLine(t, "x"), "> 14:05:03  x\n");
  t.hour = 0;
  t.year = 2001;
  t.month = 12;
  // 4 December 2001 was a Tuesday; expecting "Sat" shows that the header prints the weekday field
  // and does not work it out from the date.
  t.weekday = 6;
  EXPECT_EQ(LogLine(t, "x"), ">  0:05:03  x\n");
  EXPECT_EQ(LogHeader(t, "P"), "\n----------  Sat 04 Dec 01, P\n");
}

TEST(LogFileTest, AppendsAndStaysWhereItWasNamed) {
  veldc::testing::TempDir dir;
  veldc::testing::WriteFile(dir / "VELDF1.LOG", "old\n");
  LogFile log;
  // The name differs in case from the file on disk, and the lines must still join the existing
  // "old" line instead of starting a second file.
  log.Name(dir / "veldf1.log");  // found ignoring case
  EXPECT_EQ(log.Append("a\n", nullptr), 0);
  EXPECT_EQ(log.Append("b\n", nullptr), 0);
  EXPECT_EQ(veldc::testing::ReadFile(dir / "VELDF1.LOG"), "old\na\nb\n");
  LogFile nowhere;
  nowhere.Name(dir / "no/such/dir/X.LOG");
  EXPECT_NE(nowhere.Append("x\n", nullptr), 0);
}

// The log stays open between lines; what the sysop and other nodes do to it meanwhile
// must not lose a line or send one into a file that is no longer the log.
TEST(LogFileTest, LinesFollowTheNameThroughRotationRemovalAndOtherNodes) {
  // Each row's between step runs after "a" is logged and before "b", while the same LogFile object
  // lives on.
  struct Case {
    const char* what;
    void (*between)(const std::string& log, const std::string& dir);
    const char* atName;   // the file at the log's name afterwards
    const char* rotated;  // the file it was moved to, if any
  } cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, "a\nb\n", nullptr},
      {"renamed away",
       [](const std::string& log, const std::string& dir) {
         // An open file keeps its contents under the new name, so "b" must go to a new file at the
         // old name, leaving only "a" in the moved one.
         std::filesystem::rename(log, dir + "/VELDF1.OLD");
       },
       "b\n", "a\n"},
      {"removed", [](const std::string& log, const std::string&) { std::filesystem::remove(log); },
       "b\n", nullptr},
      {"emptied in place",
       [](const std::string& log, const std::string&) { std::filesystem::resize_file(log, 0); },
       "b\n", nullptr},
      {"another node's line",
       [](const std::string& log, const std::string&) {
         // A second LogFile writes to the same path while the first is in use. The first must then
         // add "b" after "x", not at the place where its own last line ended.
         LogFile other;
         other.Name(log);
         ASSERT_EQ(other.Append("x\n", nullptr), 0);
       },
       "a\nx\nb\n", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    veldc::testing::TempDir dir;
    const std::string path = dir / "VELDF1.LOG";
    LogFile log;
    log.Name(path);
    ASSERT_EQ(log.Append("a\n", nullptr), 0);
    k.between(path, dir.str());
    ASSERT_EQ(log.Append("b\n", nullptr), 0);
    EXPECT_EQ(veldc::testing::ReadFile(path), k.atName);
    if (k.rotated != nullptr) {
      EXPECT_EQ(veldc::testing::ReadFile(dir / "VELDF1.OLD"), k.rotated);
    }
    // Open for the run, the log still lets others read and write it.
    platform::File reader;
    EXPECT_EQ(reader.Open(path, {platform::Access::kReadWrite, platform::Share::kDenyNone}), 0);
  }
}

TEST(StatusLineTest, EveryStyleFitsTheWidthAndShowsCallerNodeAndTime) {
  KitControl c;
  c.CallerName = "Jane Sample";
  c.CallerLocation = "Dunedin, NZ";
  c.NodeNumber = 3;
  c.MinutesLeft = 42;
  c.SecurityLevel = 50;
  // "pcboard" checks that case is ignored, and "Other" is an unknown name that falls back to the
  // default style.
  for (const char* name : {"RemoteAccess", "PCBoard", "Wildcat", "Default", "pcboard", "Other"}) {
    SCOPED_TRACE(name);
    StatusText s = FormatStatusLine(PersonalityNamed(name), c, 79);
    EXPECT_EQ(s.text.size(), 79u);
    EXPECT_NE(s.text.find("Jane Sample"), std::string::npos);
    EXPECT_NE(s.text.find("3"), std::string::npos);
    EXPECT_NE(s.text.find("42"), std::string::npos);
  }
  EXPECT_EQ(PersonalityNamed("wildcat"), Personality::kWildcat);
  EXPECT_EQ(PersonalityNamed("Other"), Personality::kDefault);
  EXPECT_NE(FormatStatusLine(Personality::kPcBoard, c, 79).text,
            FormatStatusLine(Personality::kRemoteAccess, c, 79).text);
  // A name longer than the whole line must be cut so that the width still comes out exact.
  c.CallerName = std::string(100, 'x');
  EXPECT_EQ(FormatStatusLine(Personality::kDefault, c, 40).text.size(), 40u);
}

}  // namespace
}  // namespace veldc::kit
