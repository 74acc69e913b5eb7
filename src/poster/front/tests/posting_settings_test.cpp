/*
 * Checks how command words and "%" lines turn into PostingSettings, without opening a text file or
 * an area. Word lists go through FromWords, which starts from fresh defaults and applies the words
 * in order, so later words act on what earlier ones set. "%" lines go straight to
 * ApplySettingLine, first for its verdict alone and then for the values that several lines leave
 * in one object.
 */
#include "poster/front/posting_settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace veldc::poster {
namespace {

// The verdict of ApplyCommandWord is dropped here, so a refused word shows only in the console
// text and in settings left unchanged.
PostingSettings FromWords(const std::vector<std::string>& words, std::string* console = nullptr) {
  PostingSettings s;
  std::ostringstream out;
  for (const std::string& w : words) ApplyCommandWord(w, s, out);
  if (console != nullptr) *console = out.str();
  return s;
}

TEST(CommandLineTest, DefaultsBeforeAnyWord) {
  PostingSettings s;
  EXPECT_EQ(s.AreaText, "");
  EXPECT_EQ(s.FromName, "Sysop");
  EXPECT_EQ(s.ToName, "All");
  EXPECT_EQ(s.Subject, "Your Access Level");
  EXPECT_EQ(s.FilePattern, "VELDCHIT.TMP");
  EXPECT_TRUE(s.PrivateFlag);
  EXPECT_TRUE(s.EraseFlag);
  EXPECT_EQ(s.DestAddress, FidoAddress{});
  EXPECT_EQ(s.OrigAddress, FidoAddress{});
}

TEST(CommandLineTest, SwitchesSetTheirSettingsInEitherCase) {
  std::string console;
  PostingSettings s = FromWords({"VELDCHIT.007", "-TJohn_Q_Sysop", "-aH005C:\\RA\\MSG\\",
                                 "-SAccess_Upgraded", "-fThe_Door", "-p", "-E"},
                                &console);
  EXPECT_EQ(s.FilePattern, "VELDCHIT.007");
  EXPECT_EQ(s.ToName, "John_Q_Sysop");  // blanks come later, when a file is posted
  EXPECT_EQ(s.AreaText, "H005C:\\RA\\MSG\\");
  EXPECT_EQ(s.Subject, "Access_Upgraded");
  EXPECT_EQ(s.FromName, "The_Door");
  EXPECT_EQ(console, "");
}

TEST(CommandLineTest, AddressesTakeMissingPartsFromEachOther) {
  // -D11 gives a node alone: zone 2 and net 250 come from the destination set just before, while
  // the point is not inherited and stays 0.
  PostingSettings s = FromWords({"-O2:250/10.3", "-D11"});
  EXPECT_EQ(s.DestAddress, (FidoAddress{2, 250, 10, 3}));
  EXPECT_EQ(s.OrigAddress, (FidoAddress{2, 250, 11, 0}));
  // The same borrowing the other way round: -O7 takes 1:100 from the origin.
  s = FromWords({"-D1:100/5", "-O7"});
  EXPECT_EQ(s.DestAddress, (FidoAddress{1, 100, 7, 0}));
  s = FromWords({"-O250/X"});  // a bad address is taken as the parser read it
  EXPECT_EQ(s.DestAddress, (FidoAddress{0, 250, 0, 0}));
}

TEST(CommandLineTest, ValuesAreCutToTheirMaximum) {
  // The second -T replaces the 60-letter name, so the name limit is checked through -F below.
  PostingSettings s =
      FromWords({"-T" + std::string(60, 'n'), "-S" + std::string(120, 's'),
                 "-A" + std::string(200, 'a'), std::string(300, 'p'), "-T  padded  "});
  EXPECT_EQ(s.Subject.size(), 100u);
  EXPECT_EQ(s.AreaText.size(), 128u);
  EXPECT_EQ(s.FilePattern.size(), 255u);
  EXPECT_EQ(s.ToName, "  padded  ");  // no trimming
  s = FromWords({"-F" + std::string(60, 'f')});
  EXPECT_EQ(s.FromName.size(), 50u);
}

TEST(CommandLineTest, NamesAndSubjectLoseTheirControlCharacters) {
  // A caller's name as a drop file may carry it: a CR and a control line after it.
  const std::string planted = "Eve\r\x01INJ: 1\r%TVictim\x1b[2J\a\x7F\t\x84";
  // Both CRs, the 0x01, ESC, BEL, DEL and tab are gone. The "%T" stays as plain text, because only
  // the start of a line or word is looked at for a setting.
  const std::string stored = "EveINJ: 1%TVictim[2J\x84";  // CP437 letters stay
  struct Case {
    char letter;
    std::string PostingSettings::*field;
  } cases[] = {{'T', &PostingSettings::ToName},
               {'F', &PostingSettings::FromName},
               {'S', &PostingSettings::Subject}};
  // Each field is set by both routes, as a switch and as a "%" line, since both must filter alike.
  for (const Case& c : cases) {
    EXPECT_EQ(FromWords({std::string("-") + c.letter + planted}).*c.field, stored) << c.letter;
    PostingSettings fromFile;
    ASSERT_TRUE(ApplySettingLine(std::string("%") + c.letter + planted, fromFile));
    EXPECT_EQ(fromFile.*c.field, stored) << c.letter;
  }
  // What is dropped does not count against the maximum.
  PostingSettings s = FromWords({"-T" + std::string(60, '\x1b') + std::string(50, 'n')});
  // Cutting the 110 characters to 50 before filtering would keep only ESCs and leave the name
  // empty.
  EXPECT_EQ(s.ToName, std::string(50, 'n'));
}

TEST(CommandLineTest, UnknownSwitchesAreReportedAndIgnored) {
  std::string console;
  PostingSettings s = FromWords({"-X", "-Qvalue", "-", "-TBob"}, &console);
  // A lone "-" has no letter to look up and is refused like an unknown one; -TBob after the three
  // bad words still takes effect.
  EXPECT_EQ(console,
            "Invalid cmd line param: -X\nInvalid cmd line param: -Qvalue\n"
            "Invalid cmd line param: -\n");
  EXPECT_EQ(s.ToName, "Bob");
}

TEST(CommandLineTest, OnlyADashStartsASwitchAndTheLastPatternWins) {
  // On this host "/" starts an absolute path, never a switch.
  PostingSettings s = FromWords({"first.tmp", "/srv/bbs/door/VELDCHIT.007"});
  EXPECT_EQ(s.FilePattern, "/srv/bbs/door/VELDCHIT.007");
  EXPECT_EQ(s.ToName, "All");
}

TEST(SettingLineTest, PercentLinesChangeSettingsAndOthersAreText) {
  struct Case {
    const char* line;
    bool isSetting;
  } cases[] = {
      {"%TBob", true}, {"%tbob", true},  {"%SHi there", true},    {"%F", true},
      {"%P", true},    {"%e", true},     {"%O1:2/3", true},       {"%d4", true},
      {"%XYZ", false}, {"%", false},     {"%A H001/tmp", false},  // a file never picks the area
      {"", false},     {"T%Bob", false}, {"\x01MSGID: 1", false},
  };
  // Fresh settings for each case keep one line's values out of the next. "%F" counts as a setting
  // though its value is empty, while "%" alone is too short to name one.
  for (const Case& c : cases) {
    PostingSettings s;
    EXPECT_EQ(ApplySettingLine(c.line, s), c.isSetting) << c.line;
  }
  // One object takes all five lines, because "%D11" needs the zone and net left by the "%O" line.
  PostingSettings s;
  ApplySettingLine("%TBob", s);
  ApplySettingLine("%SHi there", s);
  ApplySettingLine("%F" + std::string(70, 'x'), s);
  ApplySettingLine("%O2:250/10.3", s);
  ApplySettingLine("%D11", s);
  EXPECT_EQ(s.ToName, "Bob");
  EXPECT_EQ(s.Subject, "Hi there");
  EXPECT_EQ(s.FromName, std::string(50, 'x'));
  EXPECT_EQ(s.DestAddress, (FidoAddress{2, 250, 10, 3}));
  EXPECT_EQ(s.OrigAddress, (FidoAddress{2, 250, 11, 0}));
}

}  // namespace
}  // namespace veldc::poster
