/*
 * Runs RunMainMenu on scripted keys and checks the recorded screen text, colours, sent files and
 * returned action. The menu tests set the caller's control data and the setup first, load an
 * account with a balance, and then queue keys with io.Type, because the menu takes its answers
 * from that queue. One last test skips the menu, calls FramedBanner directly and measures the
 * lines it draws.
 */
#include "door/main_menu.h"

#include <gtest/gtest.h>

#include "door/screens.h"
#include "door_fixture.h"

namespace veldc::door {
namespace {

using testing::Count;
using veldc::testing::WriteFile;

struct KeyCase {
  uint32_t baud;
  uint8_t paging;
  uint16_t optionBits;
  bool page;    // Y is listed and pages
  bool logoff;  // G is listed and hangs up
};

class MenuKeysTest : public testing::DoorFixture, public ::testing::WithParamInterface<KeyCase> {};

// All three keys are typed in each case, whether listed or not. A key that is not usable must be
// read and ignored, so the script still reaches Q. With baud 0 the three keys are used up and the
// result is kQuit; with 38400, paging 2 and no option bits, Y pages once, G returns kLogoff and Q
// stays in the queue.
TEST_P(MenuKeysTest, YAndGAppearAndWorkOnlyWhenUsable) {
  const KeyCase& c = GetParam();
  control.Baud = c.baud;
  control.PagingSwitch = c.paging;
  ctx.setup.OptionBits = c.optionBits;
  LoadAccount(0);
  io.Type({"y", "g", "q"});
  MenuAction action = RunMainMenu(ctx);
  EXPECT_EQ(io.screen.find(" Y `cyan` Page The Sysop") != std::string::npos, c.page);
  EXPECT_EQ(io.screen.find(" G `cyan` Logoff (Hangup)") != std::string::npos, c.logoff);
  EXPECT_EQ(io.pages, c.page ? 1 : 0);
  EXPECT_EQ(action, c.logoff ? MenuAction::kLogoff : MenuAction::kQuit);
  EXPECT_EQ(io.input.size(), c.logoff ? 1u : 0u);  // G ends the menu before Q
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, MenuKeysTest,
    ::testing::Values(
        KeyCase{38400, 2, 0, true, true}, KeyCase{0, 2, 0, false, false},  // a local caller
        KeyCase{38400, 0, 0, false, true}, KeyCase{38400, 1, shared::kOptionNoPaging, false, true},
        KeyCase{38400, 1, shared::kOptionNoLogoff, true, false},
        KeyCase{2400, 1, shared::kOptionNoLogoff | shared::kOptionNoPaging, false, false}));

// A TEST_F on this fixture has no parameter, so GetParam must not be called here.
TEST_F(MenuKeysTest, TheBuiltInMenuShowsTheBalanceAndThePrompt) {
  LoadAccount(35);
  io.Type({"q"});
  RunMainMenu(ctx);
  EXPECT_NE(io.screen.find("Upgrade Access Level (Amount In Account: $35.00)"), std::string::npos);
  EXPECT_NE(io.screen.find("Velda(TM) BBS Online CHIT Registration Door V1.20"), std::string::npos);
  // The two backspaces move the cursor from behind the closing bracket onto the blank between the
  // brackets, where the answer is typed.
  EXPECT_NE(io.screen.find("\n\r     Please Select (45 mins) [ ]\b\b"), std::string::npos);
  // Red separators, then the prompt in bright white and the answer in green.
  EXPECT_EQ(io.colours, (std::vector<uint8_t>{0x04, 0x04, 0x0F, 0x02}));
}

TEST_F(MenuKeysTest, PlainCallersGetAPlainMenu) {
  control.AnsiCapable = false;
  LoadAccount(35);
  io.Type({"q"});
  RunMainMenu(ctx);
  EXPECT_TRUE(testing::IsPlainAscii(io.screen));
  EXPECT_NE(io.screen.find("\n\r" + std::string(79, '-') + "\n\r"), std::string::npos);
}

TEST_F(MenuKeysTest, PurchaseNeedsADollar) {
  LoadAccount(0);
  io.Type({"p", "\r", "q"});
  RunMainMenu(ctx);
  EXPECT_NE(io.screen.find("\n\r `bright red` NOT ENOUGH CREDIT, try enter few CHIT IDs few first"),
            std::string::npos);
  // The purchase menu's own prompt must not appear: with a balance of 0 the check comes before
  // that menu is drawn.
  EXPECT_EQ(io.screen.find("Select >"), std::string::npos);
}

TEST_F(MenuKeysTest, HelpShowsTheHelpFileWhenThereIsOne) {
  LoadAccount(0);
  io.Type({"?", "q"});
  RunMainMenu(ctx);
  EXPECT_TRUE(io.sentFiles.empty());
  // Without a help file the question mark only redraws the menu, hence two prompts.
  EXPECT_EQ(Count(io.screen, "Please Select"), 2);

  // The file is made in lower case but sent by its upper-case name, so the lookup must not depend
  // on case.
  WriteFile(File("veldchit.hlp"), "help");
  io.Type({"?", "\r", "q"});
  RunMainMenu(ctx);
  EXPECT_EQ(io.sentFiles, (std::vector<std::string>{File("VELDCHIT.HLP")}));
}

TEST_F(MenuKeysTest, ACustomMenuReplacesTheBuiltInOne) {
  LoadAccount(0);
  for (const char* name : {"VDCMENU.ANS", "VDCMENU.RIP"}) {
    // Start from an empty recorder, or the first pass's screen and sent files would count in the
    // second.
    testing::DoorFixture::io = {};
    WriteFile(File(name), "menu");
    io.Type({"?", "q"});
    RunMainMenu(ctx);
    EXPECT_EQ(io.screen.find("Velda(TM)"), std::string::npos) << name;
    // Sent once on entry and once more for the question mark, by the bare name without an
    // extension.
    EXPECT_EQ(io.sentFiles, (std::vector<std::string>(2, File("VDCMENU")))) << name;
    std::filesystem::remove(File(name));
  }
}

TEST(ScreensTest, TheFramedBannerIsSixtyColumnsWide) {
  testing::FakeDoorIo io;
  FramedBanner(
      io, {"short", "   IDs carefully. Press `red`[ENTER] `bright white`at a new line to STOP."},
      true);
  const std::string& s = io.screen;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  ASSERT_EQ(s.rfind("\n\r`bright blue`        \xC9", 0), 0u);
  size_t at = 0;
  int lines = 0;
  while ((at = s.find("\xBA`bright white`", at)) != std::string::npos) {
    size_t end = s.find("`bright blue`\xBA", at);
    ASSERT_NE(end, std::string::npos);
    // The opening mark is 15 bytes: one for the frame character and 14 for the colour code.
    // VisibleLength then leaves out the codes inside the text, which take no column.
    std::string inside = s.substr(at + 15, end - at - 15);
    EXPECT_EQ(VisibleLength(inside), 60u) << inside;
    at = end;
    ++lines;
  }
  EXPECT_EQ(lines, 2);
  EXPECT_NE(s.find("\xC8" + std::string(60, '\xCD') + "\xBC`white`\xB1\xB1"), std::string::npos);
  EXPECT_NE(s.find("\n\r`white`          " + std::string(62, '\xB1')), std::string::npos);
}

}  // namespace
}  // namespace veldc::door
