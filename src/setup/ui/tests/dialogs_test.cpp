/*
 * Drives both dialogs with scripted keys and checks answers, stored colours and single screen
 * cells. The keys are queued before the call, because a dialog returns only once it has been
 * answered. Each entry of frames() is the screen as it stood when a key was read, so frame 0 shows
 * the dialog freshly opened and frame 1 the effect of the first key. After the call, s.screen
 * shows what the dialog left behind.
 */
#include "setup/ui/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/ui/window.h"
#include "ui_test_support.h"

namespace veldc::ui {
namespace {

using namespace test;
namespace c = console;

// The two looks of a button, spelled out here instead of taken from colours.h, so a change to the
// shared label colours shows up as a failure.
const uint8_t kButtonOn = Attribute(c::kBlack, c::kLightGrey);
const uint8_t kButtonOff = Attribute(c::kLightGrey, c::kBlack);

TEST(AskYesNo, Answers) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    int answer;
  };
  // The highlight starts on no, so an odd number of cursor keys ends on yes: three of them in the
  // fourth case give 1.
  const Case cases[] = {
      {"Enter at once answers no", {kEnter}, 0},
      {"Up moves to yes", {kUp, kEnter}, 1},
      {"Up twice is back on no", {kUp, kUp, kEnter}, 0},
      {"every cursor key toggles", {kLeft, kRight, kDown, kEnter}, 1},
      {"y", {CharKey('y')}, 1},
      {"Y", {CharKey('Y')}, 1},
      {"n from yes", {kUp, CharKey('n')}, 0},
      {"N", {kDown, CharKey('N')}, 0},
      {"Esc from yes", {kUp, kEsc}, 0},
      // Letters with the cursor keys' codes are only letters.
      {"H P K M change nothing",
       {CharKey('H'), CharKey('P'), CharKey('K'), CharKey('M'), kEnter},
       0},
      {"other keys change nothing", {kUp, kHome, kF10, CharKey('x'), kEnter}, 1},
      {"end of input answers no", {kUp}, 0},
  };
  for (const Case& k : cases) {
    // A new screen for each case, so that keys left unread by one cannot answer the next.
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    EXPECT_EQ(AskYesNo(s.screen, 0, 0, 0, 0, "Save?"), k.answer) << k.name;
  }
}

TEST(AskYesNo, DrawsTheDialogOverADimmedWindowAndRestores) {
  ScriptedScreen s;
  DrawWindow(s.screen, kDoubleFrame, 10, 3, 70, 21, 1, c::kLightCyan, c::kBlack, "User Records");
  // 80 columns by 25 rows at two bytes a cell, character and attribute, make 4000 bytes.
  std::vector<uint8_t> before(4000);
  s.screen.SaveRegion(1, 1, 80, 25, before.data());
  const std::string question = "Would you like to save the changes?";  // 35 characters
  s.keys.Add({kUp, kEnter});
  EXPECT_EQ(AskYesNo(s.screen, 10, 3, 70, 21, question), 1);
  // left = (80 - 35 - 4) / 2 = 20: the window (20, 10)-(59, 16).
  const auto& f = s.keys.frames()[0];
  // The lower window's corner keeps its character 201 and only turns blue.
  EXPECT_EQ(f.At(10, 3), (Cell{201, Attribute(c::kBlue, c::kBlack)}));
  EXPECT_EQ(f.Text(12, 3, 5), "\xCD\xCD\xCD\xCD\xCD");
  EXPECT_EQ(f.At(20, 10), (Cell{201, Attribute(c::kCyan, c::kBlack)}));
  EXPECT_EQ(f.At(59, 16), (Cell{188, Attribute(c::kCyan, c::kBlack)}));
  // Column 60 lies just right of the window's edge at 59, in its shadow. Only the attribute is
  // compared, not the character.
  EXPECT_EQ(f.At(60, 12).attribute, Attribute(c::kDarkGrey, c::kBlack));
  EXPECT_EQ(f.Text(22, 12, 35), question);
  EXPECT_EQ(f.At(22, 12).attribute, Attribute(c::kCyan, c::kBlack));
  // The buttons stand at left + 8 = 28 and left + 16 = 36.
  EXPECT_EQ(f.Text(28, 14, 3), "NO ");
  EXPECT_EQ(f.Text(36, 14, 4), "YES ");
  EXPECT_EQ(f.At(28, 14).attribute, kButtonOn);
  EXPECT_EQ(f.At(36, 14).attribute, kButtonOff);
  const auto& moved = s.keys.frames()[1];
  EXPECT_EQ(moved.At(28, 14).attribute, kButtonOff);
  EXPECT_EQ(moved.At(36, 14).attribute, kButtonOn);
  std::vector<uint8_t> after(4000);
  s.screen.SaveRegion(1, 1, 80, 25, after.data());
  // Comparing the whole screen also proves that the dimmed window has its light frame and its
  // title back.
  EXPECT_EQ(after, before);
}

// The fields are int16_t because PickColour writes through pointers of that type.
struct Colours {
  int16_t fg;
  int16_t bg;
};

TEST(PickColour, MovesWithWrapAroundAndStoresOnEnterOnly) {
  struct Case {
    const char* name;
    Colours start;
    std::vector<KeyEvent> keys;
    Colours result;
  };
  // The first four cases cross each edge of the grid once. In the last one the keys run out
  // without an Enter, so nothing may be stored.
  const Case cases[] = {
      {"Left at 0 selects 15", {0, 3}, {kLeft, kEnter}, {15, 3}},
      {"Right at 15 selects 0", {15, 3}, {kRight, kEnter}, {0, 3}},
      {"Down at 7 selects 0", {4, 7}, {kDown, kEnter}, {4, 0}},
      {"Up at 0 selects 7", {4, 0}, {kUp, kEnter}, {4, 7}},
      {"Esc after moving keeps both", {2, 1}, {kLeft, kDown, kDown, kEsc}, {2, 1}},
      {"letters do nothing", {2, 1}, {CharKey('H'), CharKey('K'), kEnter}, {2, 1}},
      {"input ending keeps both", {2, 1}, {kRight}, {2, 1}},
  };
  for (const Case& k : cases) {
    ScriptedScreen s;
    Colours v = k.start;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    PickColour(s.screen, &v.fg, &v.bg, 0, 0, 0, 0);
    EXPECT_EQ(v.fg, k.result.fg) << k.name;
    EXPECT_EQ(v.bg, k.result.bg) << k.name;
  }
}

TEST(PickColour, GridAndCurrentCell) {
  ScriptedScreen s;
  int16_t fg = 14, bg = 1;
  s.keys.Add({kRight, kEsc});
  PickColour(s.screen, &fg, &bg, 0, 0, 0, 0);
  const auto& f = s.keys.frames()[0];
  // 18 characters for columns 55 to 72, with the title and its brackets next to the right corner.
  EXPECT_EQ(f.Text(55, 8, 18), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Color \xC6\xBB");
  // Text colour f on background b sits at (56 + f, 9 + b), so the corners of the grid are (56, 9)
  // and (71, 16), and 5 on 3 is at (61, 12).
  EXPECT_EQ(f.At(56, 9), (Cell{254, Attribute(0, 0)}));
  EXPECT_EQ(f.At(71, 16), (Cell{254, Attribute(15, 7)}));
  EXPECT_EQ(f.At(61, 12), (Cell{254, Attribute(5, 3)}));
  // The current cell shows background as text on text colour modulo 8.
  EXPECT_EQ(f.At(70, 10), (Cell{254, Attribute(1, 14 % 8)}));
  const auto& moved = s.keys.frames()[1];
  // After Right the cell that was left has its own colours again, and its neighbour is swapped: 15
  // % 8 makes the background 7.
  EXPECT_EQ(moved.At(70, 10), (Cell{254, Attribute(14, 1)}));
  EXPECT_EQ(moved.At(71, 10), (Cell{254, Attribute(1, 15 % 8)}));
}

TEST(PickColour, WindowUnderneathComesBackWithoutItsTitle) {
  ScriptedScreen s;
  // A visible pattern instead of blanks, so that cells which are not put back show up in the
  // comparison.
  s.Fill(177, Attribute(c::kLightGrey, c::kBlack));
  // This window ends at column 57 while the saved region starts at 54, so its frame lies partly
  // inside the region and partly outside.
  DrawWindow(s.screen, kDoubleFrame, 5, 6, 57, 11, 1, c::kLightCyan, c::kBlack, "Color Setup");
  std::vector<uint8_t> before(4000);
  s.screen.SaveRegion(1, 1, 80, 25, before.data());
  int16_t fg = 7, bg = 0;
  s.keys.Add({kEnter});
  PickColour(s.screen, &fg, &bg, 5, 6, 57, 11);
  // While it is open the window underneath is dimmed.
  EXPECT_EQ(s.keys.frames()[0].At(5, 6), (Cell{201, Attribute(c::kBlue, c::kBlack)}));
  // Afterwards: a plain double top edge in light cyan, the rest as before.
  EXPECT_EQ(s.screen.Text(5, 6, 53), "\xC9" + std::string(51, '\xCD') + "\xBB");
  EXPECT_EQ(s.RunAttribute(5, 6, 53), Attribute(c::kLightCyan, c::kBlack));
  std::vector<uint8_t> after(4000);
  s.screen.SaveRegion(1, 1, 80, 25, after.data());
  int differing = 0;
  // Steps by whole cells, so one whose character and attribute both changed counts once.
  for (size_t i = 0; i < after.size(); i += 2) {
    if (after[i] != before[i] || after[i + 1] != before[i + 1]) ++differing;
  }
  EXPECT_EQ(differing, 15);  // the title block " Color Setup " and its brackets
}

}  // namespace
}  // namespace veldc::ui
