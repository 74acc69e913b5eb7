/*
 * Checks how the text of a keyword file turns into a KitConfig, and how paging hours and colour
 * phrases are read. Several tests hand a string to ParseKeywordFile and look at the fields it
 * leaves in a fresh config; the parsers for times and colours are also called directly, so their
 * edge cases show without a file around them. Times are minutes since midnight and a colour is one
 * attribute byte. Only the last test goes through the disk.
 */
#include "door/kit/keyword_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace veldc::kit {
namespace {

// The file as the setup writes it: CR LF between lines, none after the last.
const char kSetupFile[] =
    "SystemName  Harbour Light BBS\r\n"
    "SysopName  Pieter Smit\r\n"
    "DoorDir C:\\BBS\\VELDC\\\r\n"
    "SwappingDir C:\\SWAP\\\r\n"
    "SundayPagingHours   00:00 00:00\r\n"
    "MondayPagingHours   08:00 22:00\r\n"
    "TuesdayPagingHours   08:00 22:00\r\n"
    "WednesdayPagingHours   22:00 02:30\r\n"
    "ThursdayPagingHours   08:00 22:00\r\n"
    "FridayPagingHours   08:00 22:00\r\n"
    "SaturdayPagingHours   10:00 12:00\r\n"
    "PageDuration 10 \r\n"
    "MaximumDoorTime 30\r\n"
    "LockedBPS  38400\r\n"
    "NoFossil\r\n"
    "InactivityTimeout 300\r\n"
    "ChatUserColour  bright blue on blue\r\n"
    "ChatSysopColour  green on black";

TEST(KeywordFileTest, ReadsEveryLineTheSetupWrites) {
  KitConfig c;
  ParseKeywordFile(kSetupFile, &c);
  EXPECT_EQ(c.systemName, "Harbour Light BBS");
  EXPECT_EQ(c.sysopName, "Pieter Smit");
  // DoorDir loses its closing backslash, while SwappingDir below keeps its own.
  EXPECT_EQ(c.doorDir, "C:\\BBS\\VELDC");
  EXPECT_EQ(c.swappingDir, "C:\\SWAP\\");
  EXPECT_EQ(c.pagingHours[0].start, c.pagingHours[0].end);  // Sunday: no paging
  EXPECT_EQ(c.pagingHours[1].start, 8 * 60);
  EXPECT_EQ(c.pagingHours[1].end, 22 * 60);
  EXPECT_EQ(c.pagingHours[3].start, 22 * 60);
  EXPECT_EQ(c.pagingHours[3].end, 2 * 60 + 30);
  EXPECT_EQ(c.pagingHours[6].start, 10 * 60);
  EXPECT_EQ(c.pageDuration, 10);
  EXPECT_EQ(c.maximumDoorTime, 30);
  EXPECT_EQ(c.lockedBps, 38400u);
  EXPECT_TRUE(c.noFossil);
  EXPECT_EQ(c.inactivityTimeout, 300);
  // The low four bits are the foreground and the next ones the background: bright (8) plus blue
  // (1) on blue (1) gives 0x19.
  EXPECT_EQ(c.chatUserColour, 0x19);
  EXPECT_EQ(c.chatSysopColour, 0x02);
  EXPECT_EQ(c.linesRead, 18);
}

TEST(KeywordFileTest, CommentsCaseSpacingAndUnknownKeywords) {
  KitConfig c;
  ParseKeywordFile(
      "; the kit's settings\n"
      "\n"
      "   \t sysopNAME\t  Jo Bloggs \t ; the sysop\n"
      "SYSTEMNAME Light;house\r"
      "FrobnicateLevel 7\n"
      "PageDurationX 3\n"
      "pageduration    about 4 beeps\n"
      "InactivityTimeout;120\n"
      "SwappingDisable  \n"
      "SystemNameThatIsFarTooLongToBeAKeyword Yes\n",
      &c);
  EXPECT_EQ(c.sysopName, "Jo Bloggs");
  EXPECT_EQ(c.systemName, "Light");
  EXPECT_EQ(c.pageDuration, 4);       // numbers from the first digit on
  EXPECT_EQ(c.inactivityTimeout, 0);  // the value is all comment
  EXPECT_TRUE(c.swappingDisable);
  // The sysop, system, page, inactivity and swapping lines count, even with an empty value;
  // comments, blank lines and unknown or overlong keywords do not.
  EXPECT_EQ(c.linesRead, 5);
}

TEST(KeywordFileTest, LongNamesAreCutAndDriveRootKeepsItsBackslash) {
  KitConfig c;
  ParseKeywordFile("SystemName  " + std::string(50, 'x') + "\nDoorDir C:\\\n", &c);
  EXPECT_EQ(c.systemName, std::string(39, 'x'));
  // Without its backslash, C: would mean the current directory on that drive instead of the root.
  EXPECT_EQ(c.doorDir, "C:\\");
}

TEST(KeywordFileTest, PagingHourSeparatorsAndBadTimes) {
  struct Case {
    const char* value;
    int start, end;
  } cases[] = {
      {"08:00 22:00", 480, 1320}, {"08.00 22.00", 480, 1320}, {"08,00\t22,00", 480, 1320},
      {"8:15    9:45", 495, 585}, {"00:00 24:00", 0, 1440},   {"08:00", 0, 0},
      {"25:00 26:00", 0, 0},      {"ab:cd 10:00", 0, 0},      {"", 0, 0},
  };
  // One bad or missing half spoils the whole range: 08:00 alone gives 0 and 0, not 480 and 0. An
  // hour of 24 is accepted as the end of the day.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    PagingHours h = ParsePagingHours(k.value);
    EXPECT_EQ(h.start, k.start);
    EXPECT_EQ(h.end, k.end);
  }
  // A ";" between digits separates hours and minutes instead of starting a comment.
  KitConfig c;
  ParseKeywordFile("FridayPagingHours   09;30 17;00 ; weekdays only\n", &c);
  EXPECT_EQ(c.pagingHours[5].start, 570);
  EXPECT_EQ(c.pagingHours[5].end, 1020);
}

TEST(KeywordFileTest, PagingWindowsAndOvernightHours) {
  // The start minute lies inside the window, the end minute outside.
  EXPECT_TRUE(WithinPagingHours({480, 1320}, 480));
  EXPECT_FALSE(WithinPagingHours({480, 1320}, 1320));
  EXPECT_FALSE(WithinPagingHours({480, 480}, 480));
  // A start after the end wraps past midnight: 22:00 to 02:30 holds 00:30 and 23:20 but not 10:00.
  EXPECT_TRUE(WithinPagingHours({1320, 150}, 30));
  EXPECT_TRUE(WithinPagingHours({1320, 150}, 1400));
  EXPECT_FALSE(WithinPagingHours({1320, 150}, 600));
  EXPECT_TRUE(WithinPagingHours(PagingHours{}, 0));  // not configured: all day
}

TEST(KeywordFileTest, ColourPhrases) {
  EXPECT_EQ(ParseColourPhrase("bright black on black"), 0x08);
  EXPECT_EQ(ParseColourPhrase("Bright Magenta on Cyan"), 0x3D);
  EXPECT_EQ(ParseColourPhrase("brown on grey"), 0x76);
  EXPECT_EQ(ParseColourPhrase("on"), 0x07);
  EXPECT_EQ(ParseColourPhrase("bright"), 0x07);
}

TEST(KeywordFileTest, ReadsAFileAndReportsAMissingOne) {
  veldc::testing::TempDir dir;
  veldc::testing::WriteFile(dir / "VELDCHIT.CFG", kSetupFile);
  KitConfig c;
  // The name differs in case from the one written, so the lookup must ignore case.
  EXPECT_EQ(ReadKeywordFile(dir / "veldchit.cfg", &c), 0);
  EXPECT_EQ(c.sysopName, "Pieter Smit");
  EXPECT_EQ(ReadKeywordFile(dir / "MISSING.CFG", &c), 2);
}

}  // namespace
}  // namespace veldc::kit
