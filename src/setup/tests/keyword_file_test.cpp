// VELDCHIT.CFG as Save & Exit writes it.

#include "setup/keyword_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "setup/new_setup.h"
#include "test_support.h"

namespace veldc::setup {
namespace {

using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Compared byte for byte, so the uneven blanks, the one after the page duration and the missing
// line end after the last line all count. The cases below cut their pieces out of this text.
const std::string kNewSetupFile =
    "SystemName  Velda BBS!\r\n"
    "SysopName  Sysop\r\n"
    "DoorDir C:\\BBS\\DOOR\\\r\n"
    "SwappingDir C:\\SWAP\\\r\n"
    "SundayPagingHours   00:00 00:00\r\n"
    "MondayPagingHours   00:00 00:00\r\n"
    "TuesdayPagingHours   00:00 00:00\r\n"
    "WednesdayPagingHours   00:00 00:00\r\n"
    "ThursdayPagingHours   00:00 00:00\r\n"
    "FridayPagingHours   00:00 00:00\r\n"
    "SaturdayPagingHours   00:00 00:00\r\n"
    "PageDuration 10 \r\n"
    "InactivityTimeout 300\r\n"
    "ChatUserColour  blue on black\r\n"
    "ChatSysopColour  green on black";

// The door directory is given without a final backslash and must be written with one.
TEST(KeywordFileTest, NewSetup) {
  EXPECT_EQ(KeywordFileText(NewSetup("C:\\BBS\\DOOR", std::nullopt)), kNewSetupFile);
}

// Each case changes a fresh record and swaps one piece of the new setup's text for what the change
// should give. An unset system name leaves its line empty, while the sysop name and door directory
// take the line break before them along, so their lines vanish. Without a swap directory another
// keyword takes the place. Index 2 of the paging hours is Tuesday, counted from Sunday as 0, and
// an unfinished "22:" is written as it stands. An inactivity limit of 0 gives the same line as
// 300.
TEST(KeywordFileTest, LinesFollowTheRecord) {
  struct Case {
    const char* what;
    std::function<void(shared::SetupRecord&)> change;
    std::string expected;  // replaces `from` in the new setup's text
    std::string from;
  } cases[] = {
      {"no system name", [](auto& r) { r.SystemName = ""; }, "", "SystemName  Velda BBS!"},
      {"no sysop name", [](auto& r) { r.SysopName = ""; }, "", "\r\nSysopName  Sysop"},
      {"no door dir", [](auto& r) { r.DoorDir = ""; }, "", "\r\nDoorDir C:\\BBS\\DOOR\\"},
      {"no swap dir", [](auto& r) { r.SwapDir = ""; }, "SwappingDisable  ",
       "SwappingDir C:\\SWAP\\"},
      {"paging hours", [](auto& r) { r.PagingStart[2] = "08:00", r.PagingEnd[2] = "22:"; },
       "TuesdayPagingHours   08:00 22:", "TuesdayPagingHours   00:00 00:00"},
      {"door time, port, fossil",
       [](auto& r) {
         r.MaximumDoorTime = 45;
         r.LockedBps = "38400";
         // Both bits are set, but only the fossil one adds a line here.
         r.OptionBits = shared::kOptionNoFossil | shared::kOptionNoPaging;
       },
       "PageDuration 10 \r\nMaximumDoorTime 45\r\nLockedBPS  38400\r\nNoFossil\r\n",
       "PageDuration 10 \r\n"},
      {"no inactivity limit", [](auto& r) { r.InactivityTimeout = 0; }, "InactivityTimeout 300",
       "InactivityTimeout 300"},
      {"inactivity limit", [](auto& r) { r.InactivityTimeout = 120; }, "InactivityTimeout 120",
       "InactivityTimeout 300"},
      {"bright colours",
       [](auto& r) {
         r.ChatUserFore = 9, r.ChatUserBack = 1;
         r.ChatSysopFore = 8, r.ChatSysopBack = 7;
       },
       "ChatUserColour  bright blue on blue\r\nChatSysopColour  bright black on grey",
       "ChatUserColour  blue on black\r\nChatSysopColour  green on black"},
  };
  for (const Case& c : cases) {
    shared::SetupRecord r = NewSetup("C:\\BBS\\DOOR", std::nullopt);
    c.change(r);
    std::string expected = kNewSetupFile;
    size_t at = expected.find(c.from);
    // `replace` throws for a position of npos, so a piece that does not occur in the text has to
    // stop the test here.
    ASSERT_NE(at, std::string::npos) << c.what;
    expected.replace(at, c.from.size(), c.expected);
    EXPECT_EQ(KeywordFileText(r), expected) << c.what;
  }
  shared::SetupRecord empty = NewSetup("C:\\BBS\\DOOR", std::nullopt);
  empty.SystemName = "";
  EXPECT_EQ(KeywordFileText(empty).substr(0, 2), "\r\n");  // begins with an empty line
}

TEST(KeywordFileTest, WrittenWholeUnderItsExistingName) {
  TempDir dir;
  WriteFile(dir / "veldchit.cfg", "old file that was much longer than the new one ...");
  shared::SetupRecord r = NewSetup("C:\\BBS\\DOOR", std::nullopt);
  ASSERT_EQ(WriteKeywordFile(dir / "VELDCHIT.CFG", r).error, 0);
  EXPECT_EQ(ReadFile(dir / "veldchit.cfg"), kNewSetupFile);
  EXPECT_FALSE(Exists(dir / "VELDCHIT.CFG"));
  EXPECT_FALSE(Exists(dir / "VELDCHIT.NEW"));
  EXPECT_EQ(WriteKeywordFile(dir / "NODIR/VELDCHIT.CFG", r).error, 3);
}

}  // namespace
}  // namespace veldc::setup
