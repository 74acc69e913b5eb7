/*
 * Runs the text, digit, number, time and flag editors on scripted keys and checks the value,
 * picture and cursor they leave. A test queues the keys first, puts the cursor where the field is
 * to start if that matters, then calls the editor, which reads until a closing key or the end of
 * the script. s.keys.frames() holds the screen at successive key reads: frames()[0] precedes the
 * first key's effect, frames()[n] follows n keys. s.screen shows what remains after the return.
 */
#include "setup/ui/field_editors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/ui/line_editor.h"
#include "ui_test_support.h"

namespace veldc::ui {
namespace {

using namespace test;
namespace c = console;

// An open field is yellow on magenta over its full width, a closed one cyan on black, so the
// colour tells whether an editor has closed its field.
const uint8_t kEditing = Attribute(c::kYellow, c::kMagenta);
const uint8_t kShown = Attribute(c::kCyan, c::kBlack);

// Keys: a string typed, then named keys.
std::vector<KeyEvent> Typed(const std::string& text) {
  std::vector<KeyEvent> keys;
  for (char ch : text) keys.push_back(CharKey(static_cast<uint8_t>(ch)));
  return keys;
}

// A bare braced list cannot be an operand of +, which is why the cases spell out
// std::vector{kEnd}.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct TextCase {
  const char* name;
  std::string start;
  int width;
  std::vector<KeyEvent> keys;
  std::string result;
};

void RunTextCases(const std::vector<TextCase>& cases, bool digits) {
  for (const TextCase& k : cases) {
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    s.screen.GotoXY(17, 10);
    std::string text = k.start;
    const int length =
        digits ? EditDigits(s.screen, &text, k.width) : EditText(s.screen, &text, k.width);
    EXPECT_EQ(text, k.result) << k.name;
    EXPECT_EQ(length, static_cast<int>(k.result.size())) << k.name;
  }
}

// A character as the very first key replaces the whole text. Another key before it gives that up,
// even one that changes nothing: F10, Up, Down and X on ab leave Xb, not X. From then on typing
// overwrites until Ins switches to inserting. Esc and the end of the script both bring back the
// starting text.
TEST(EditText, KeySequences) {
  // Ctrl+Home deletes what lies before the cursor: three Rights in C:\DOOR reach the D, DOOR
  // remains, and X overwrites the D to give XOOR. The width is checked per character: inserting XY
  // into abcd at width 5 takes the X and refuses the Y. A text already longer than the width may
  // shrink but not grow.
  RunTextCases(
      {
          {"first key replaces the path", "C:\\DOOR\\", 40, Typed("D") + std::vector{kEnter}, "D"},
          {"End then typing appends", "C:\\DOOR\\", 40,
           std::vector{kEnd} + Typed("X") + std::vector{kEnter}, "C:\\DOOR\\X"},
          {"Esc at once", "C:\\DOOR\\", 40, {kEsc}, "C:\\DOOR\\"},
          {"Esc after changes", "C:\\DOOR\\", 40, Typed("abc") + std::vector{kBackspace, kEsc},
           "C:\\DOOR\\"},
          {"Enter at once keeps", "C:\\DOOR\\", 40, {kEnter}, "C:\\DOOR\\"},
          {"overwrite after a move", "abcd", 40,
           std::vector{kRight} + Typed("XY") + std::vector{kEnter}, "aXYd"},
          {"overwrite runs on past the end", "abcd", 40,
           std::vector{kRight, kRight, kRight} + Typed("XYZ") + std::vector{kEnter}, "abcXYZ"},
          {"insert mode", "abcd", 40, std::vector{kRight, kIns} + Typed("XY") + std::vector{kEnter},
           "aXYbcd"},
          {"Ins toggles back", "abcd", 40,
           std::vector{kRight, kIns, kIns} + Typed("X") + std::vector{kEnter}, "aXcd"},
          {"insert in a full field refused", "abcd", 4,
           std::vector{kRight, kIns} + Typed("XY") + std::vector{kEnter}, "abcd"},
          {"insert with one free column", "abcd", 5,
           std::vector{kRight, kIns} + Typed("XY") + std::vector{kEnter}, "aXbcd"},
          {"no typing at the width", "abcd", 4,
           std::vector{kEnd} + Typed("X") + std::vector{kEnter}, "abcd"},
          {"typing stops at the width", "", 3, Typed("abcdef") + std::vector{kEnter}, "abc"},
          {"Ctrl+Home after the drive", "C:\\DOOR", 40,
           std::vector{kRight, kRight, kRight, kCtrlHome} + Typed("X") + std::vector{kEnter},
           "XOOR"},
          {"Ctrl+End", "C:\\DOOR", 40, std::vector{kRight, kRight, kCtrlEnd, kEnter}, "C:"},
          {"Del", "abcd", 40, std::vector{kRight, kDel, kEnter}, "acd"},
          {"Del at the end", "abcd", 40, std::vector{kEnd, kDel, kEnter}, "abcd"},
          {"Backspace", "abcd", 40, std::vector{kEnd, kBackspace, kBackspace, kEnter}, "ab"},
          {"Backspace at the start", "abcd", 40,
           std::vector{kBackspace} + Typed("X") + std::vector{kEnter}, "Xbcd"},
          {"Home", "abcd", 40, std::vector{kEnd, kHome} + Typed("X") + std::vector{kEnter}, "Xbcd"},
          {"Left stops at 0, Right at n", "ab", 40,
           std::vector{kLeft, kRight, kRight, kRight} + Typed("c") + std::vector{kEnter}, "abc"},
          {"control characters are typed", "", 10, Typed("a\tb") + std::vector{kEnter}, "a\tb"},
          {"other extended keys do nothing", "ab", 40,
           std::vector{kF10, kUp, kDown} + Typed("X") + std::vector{kEnter}, "Xb"},
          {"a long text stays whole", std::string(41, 'p'), 40, {kEnter}, std::string(41, 'p')},
          {"a long text is shortened", std::string(41, 'p'), 40,
           std::vector{kEnd, kBackspace, kBackspace, kEnter}, std::string(39, 'p')},
          {"a long text is not lengthened", std::string(41, 'p'), 40,
           std::vector{kEnd} + Typed("q") + std::vector{kIns, kHome} + Typed("q") +
               std::vector{kEnter},
           std::string(41, 'p')},
          {"end of input gives the text back", "abc", 40, Typed("xyz"), "abc"},
      },
      false);
}

// A right move stops just behind the last letter of a word, a left move on the blank before the
// first, or at 0 if the word opens the text. From 7 a left move passes the blank at 6 and the word
// cd to stop at 3. A tab counts as a letter, so a\tb is one word.
TEST(EditText, WordMoves) {
  struct Case {
    std::string text;
    size_t from;
    size_t right;
    size_t left;
  };
  // "ab  cd ef": a=0 b=1 blanks 2,3 c=4 d=5 blank 6 e=7 f=8, n=9.
  const Case cases[] = {
      {"ab  cd ef", 0, 2, 0},  // inside a word: to the blank after it
      {"ab  cd ef", 1, 6, 0},  // from the last letter: past the next word
      {"ab  cd ef", 3, 6, 0},  // from the blank before a word
      {"ab  cd ef", 5, 9, 3},  // left: onto the blank before the word
      {"ab  cd ef", 9, 9, 6}, {"ab  cd ef", 7, 9, 3}, {"a\tb", 0, 3, 0}, {"", 0, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(WordRight(k.text, k.from), k.right) << k.text << " " << k.from;
    EXPECT_EQ(WordLeft(k.text, k.from), k.left) << k.text << " " << k.from;
  }
  // Ctrl+Right from 0 stops on the blank at 3, which the ! overwrites. Ctrl+Left from the end at 7
  // stops on the same blank, but with Ins on the _ goes in before it, so the blank survives.
  RunTextCases(
      {{"Ctrl+Right then type", "one two", 40,
        std::vector{kCtrlRight} + Typed("!") + std::vector{kEnter}, "one!two"},
       {"Ctrl+Left from the end", "one two", 40,
        std::vector{kEnd, kCtrlLeft, kIns} + Typed("_") + std::vector{kEnter}, "one_ two"}},
      false);
}

TEST(EditText, ScreenWhileEditingAndAfter) {
  ScriptedScreen s;
  s.screen.GotoXY(17, 10);
  s.keys.Add({kEnd, CharKey('X'), kEnter});
  std::string text = "C:\\DOOR\\";
  EditText(s.screen, &text, 12);
  const auto& start = s.keys.frames()[0];
  // Thirteen columns are one more than the width: the field covers 17 to 28, and column 29 lies
  // outside it.
  EXPECT_EQ(start.Text(17, 10, 13), "C:\\DOOR\\     ");
  EXPECT_EQ(start.At(17, 10).attribute, kEditing);
  EXPECT_EQ(start.At(28, 10).attribute, kEditing);  // the padding up to the width
  EXPECT_NE(start.At(29, 10).attribute, kEditing);
  EXPECT_TRUE(start.cursorVisible);
  EXPECT_EQ(start.cursorX, 17);
  EXPECT_EQ(s.keys.frames()[1].cursorX, 25);  // End
  EXPECT_EQ(s.keys.frames()[2].cursorX, 26);
  EXPECT_EQ(s.screen.Text(17, 10, 12), "C:\\DOOR\\X   ");
  EXPECT_EQ(s.RunAttribute(17, 10, 12), kShown);
  EXPECT_FALSE(s.screen.CursorVisible());

  // The first key blanks the field at once.
  ScriptedScreen t;
  t.screen.GotoXY(5, 5);
  t.keys.Add({CharKey('D'), kEsc});
  text = "C:\\DOOR\\";
  EditText(t.screen, &text, 10);
  EXPECT_EQ(t.keys.frames()[1].Text(5, 5, 10), "D         ");
  // Esc has to redraw the old text as well as restore the string, since the D had blanked it on
  // the screen.
  EXPECT_EQ(t.screen.Text(5, 5, 10), "C:\\DOOR\\  ");
}

// Unlike in EditText, the first key overwrites one character, so 9 on 12 gives 92. A field filled
// to its width takes no digit, not even over an existing one; 123456 must lose its 6 before it
// accepts a 9. An emptied field stays empty here and does not become 0.
TEST(EditDigits, KeySequences) {
  RunTextCases(
      {
          {"38400 fits six", "", 6, Typed("38400") + std::vector{kEnter}, "38400"},
          {"letters and spaces refused", "", 6, Typed("1a 2-b3") + std::vector{kEnter}, "123"},
          {"no replacement on the first key", "12", 6, Typed("9") + std::vector{kEnter}, "92"},
          {"a full field takes no digit", "123456", 6, Typed("9") + std::vector{kEnter}, "123456"},
          {"after a Backspace it does", "123456", 6,
           std::vector{kEnd, kBackspace} + Typed("9") + std::vector{kEnter}, "123459"},
          {"emptied", "19200", 6, std::vector{kCtrlEnd, kEnter}, ""},
      },
      true);
}

TEST(EditNumbers, KeySequences) {
  struct Case {
    const char* name;
    int32_t start;
    int width;
    std::vector<KeyEvent> keys;
    int32_t result;
  };
  // Del on 12345 leaves 2345 and so makes room; the 9 then overwrites the 2, and 9345 is stored.
  // An empty field counts as 0, and Esc leaves the number as it was.
  const Case longs[] = {
      {"overwrite 100", 100, 5, Typed("2") + std::vector{kEnter}, 200},
      {"a full field refuses", 12345, 5, Typed("9") + std::vector{kEnter}, 12345},
      {"until a digit is deleted", 12345, 5, std::vector{kDel} + Typed("9") + std::vector{kEnter},
       9345},
      {"empty stores 0", 100, 5, std::vector{kCtrlEnd, kEnter}, 0},
      {"Esc keeps", 100, 5, Typed("77") + std::vector{kEsc}, 100},
      {"leading zeros", 0, 5, std::vector{kCtrlEnd} + Typed("007") + std::vector{kEnter}, 7},
      {"a negative value kept", -15, 5, {kEnter}, -15},
  };
  for (const Case& k : longs) {
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    int32_t value = k.start;
    EXPECT_EQ(EditLong(s.screen, &value, k.width), k.result) << k.name;
    EXPECT_EQ(value, k.result) << k.name;
  }
  // The width admits more than the type holds: 99999 is stored as 32767, the largest int16_t,
  // where a plain cast would give -31073.
  const Case ints[] = {
      {"width 4", 10, 4, std::vector{kEnd} + Typed("00") + std::vector{kEnter}, 1000},
      {"more digits than 16 bits hold", 0, 6,
       std::vector{kCtrlEnd} + Typed("99999") + std::vector{kEnter}, 32767},
  };
  for (const Case& k : ints) {
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    int16_t value = static_cast<int16_t>(k.start);
    EXPECT_EQ(EditInt(s.screen, &value, k.width), k.result) << k.name;
    EXPECT_EQ(value, k.result) << k.name;
  }
  // The number is shown in decimal, padded to the width.
  ScriptedScreen s;
  s.screen.GotoXY(34, 10);
  s.keys.Add({kEnter});
  int16_t value = 300;
  EditInt(s.screen, &value, 4);
  EXPECT_EQ(s.keys.frames()[0].Text(34, 10, 4), "300 ");
  EXPECT_EQ(s.keys.frames()[0].At(37, 10).attribute, kEditing);
  EXPECT_NE(s.keys.frames()[0].At(38, 10).attribute, kEditing);
}

// Position p of the text stands at column 42 + p, and the cursor steps over the colon at 44. End
// and Right stop on the last digit at 46; typing there moves on to 47. A text that is too short
// becomes 00:00 before editing starts, so Esc cannot bring it back.
TEST(EditTime, KeySequences) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyEvent> keys;
    std::string result;
    int cursorAtEnd;  // cursor column when the last key was read, field at column 42
  };
  // On 13:45 a 2 gives 23:45, but on 19:00 it would make hour 29, so the units drop to 0 and 20:00
  // results. Typing 24 clears the minutes. After that a digit at column 45 is refused and the
  // cursor stays, while a 7 at 46 leaves 24:00 but still moves the cursor to 47. Del leaves a
  // blank that Enter turns into 0.
  const Case cases[] = {
      {"a short text becomes 00:00", "1", {kEnter}, "00:00", 42},
      {"24 sets minutes 00, cursor on the minutes", "13:45", Typed("24") + std::vector{kEnter},
       "24:00", 45},
      {"minutes refused at 24", "13:45", Typed("2459") + std::vector{kEnter}, "24:00", 45},
      {"and at the last digit too", "13:45",
       Typed("24") + std::vector{kRight} + Typed("7") + std::vector{kEnter}, "24:00", 47},
      {"3 refused at position 0", "13:45", Typed("3") + std::vector{kEnter}, "13:45", 42},
      {"2 then 5 refused", "13:45", Typed("25") + std::vector{kEnter}, "23:45", 43},
      {"6 refused at the tens of minutes", "13:45", Typed("126") + std::vector{kEnter}, "12:45",
       45},
      {"a whole time", "00:00", Typed("2359") + std::vector{kEnter}, "23:59", 47},
      {"cursor after the last digit", "00:00", Typed("23599"), "00:00", 47},
      {"2 over the 1 of 19:00 keeps the hours a time", "19:00", Typed("2") + std::vector{kEnter},
       "20:00", 43},
      {"Esc gives it back", "08:15", Typed("12") + std::vector{kEsc}, "08:15", 45},
      {"Esc on a short text gives 00:00", "8:15", Typed("12") + std::vector{kEsc}, "00:00", 45},
      {"Left skips the colon", "00:00",
       std::vector{kEnd, kLeft, kLeft} + Typed("9") + std::vector{kEnter}, "09:00", 45},
      {"Right skips the colon", "00:00",
       std::vector{kRight, kRight} + Typed("5") + std::vector{kEnter}, "00:50", 46},
      {"Right stops at the last digit", "00:00",
       std::vector{kRight, kRight, kRight, kRight, kRight} + Typed("7") + std::vector{kEnter},
       "00:07", 47},
      {"Home", "00:00", std::vector{kEnd, kHome} + Typed("1") + std::vector{kEnter}, "10:00", 43},
      {"Del blanks a digit, confirmed as 0", "12:30", std::vector{kRight, kRight, kDel, kEnter},
       "12:00", 45},
      {"a digit typed on a blanked one", "12:30",
       std::vector{kRight, kRight, kDel} + Typed("4") + std::vector{kEnter}, "12:40", 46},
      {"Del at the first digit", "12:30", std::vector{kEnd, kLeft, kLeft, kLeft, kDel, kEnter},
       "02:30", 42},
      {"letters refused", "12:30", Typed("a:") + std::vector{kEnter}, "12:30", 42},
  };
  for (const Case& k : cases) {
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    s.screen.GotoXY(42, 10);
    std::string text = k.start;
    EditTime(s.screen, &text);
    EXPECT_EQ(text, k.result) << k.name;
    EXPECT_EQ(s.keys.frames().back().cursorX, k.cursorAtEnd) << k.name;
    EXPECT_EQ(s.screen.Text(42, 10, 5), k.result) << k.name;
    EXPECT_EQ(s.RunAttribute(42, 10, 5), kShown) << k.name;
  }
}

TEST(EditTime, ShowsTheMinutesOfHour24AtOnce) {
  ScriptedScreen s;
  s.keys.Add({CharKey('2'), CharKey('4'), kEnter});
  s.screen.GotoXY(42, 10);
  std::string text = "13:45";
  EditTime(s.screen, &text);
  EXPECT_EQ(s.keys.frames()[0].Text(42, 10, 5), "13:45");
  EXPECT_EQ(s.keys.frames()[0].At(42, 10).attribute, kEditing);
  // This frame precedes Enter, so it is the 4 that clears the minutes, not the close.
  EXPECT_EQ(s.keys.frames()[2].Text(42, 10, 5), "24:00");
}

// Enter flips the bit of the current letter, A being bit 0 and H bit 7, and the editor stays open:
// A and C give 1 + 4 = 5. Left and Right move like Up and Down, so Left, Right, Right goes from A
// to H, back to A and on to B, hence 0x02. Closing undoes nothing; the last case closes by running
// out of keys.
TEST(EditFlags, TogglesAndShowsTheByte) {
  struct Case {
    const char* name;
    uint8_t start;
    std::vector<KeyEvent> keys;
    uint8_t result;
  };
  const Case cases[] = {
      {"first and third", 0, {kEnter, kDown, kDown, kEnter, kEsc}, 5},
      {"Enter twice is no change", 0x20, {kEnter, kEnter, kEsc}, 0x20},
      {"Up from A wraps to H", 0, {kUp, kEnter, kEsc}, 0x80},
      {"Down from H wraps to A", 0, {kLeft, kRight, kRight, kEnter, kEsc}, 0x02},
      {"letters do nothing", 1, {CharKey('X'), CharKey('H'), kEsc}, 1},
      {"Esc keeps the toggles made", 0xFF, {kEnter, kDown, kEnter}, 0xFC},
  };
  for (const Case& k : cases) {
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    s.screen.GotoXY(24, 10);
    uint8_t flags = k.start;
    EditFlags(s.screen, &flags);
    EXPECT_EQ(flags, k.result) << k.name;
  }
}

TEST(EditFlags, WindowLabelsAndResult) {
  ScriptedScreen s;
  // The pattern gives the cells a known content, so one that the window covered and did not put
  // back would show below.
  s.Fill(177, Attribute(c::kLightGrey, c::kBlack));
  s.keys.Add({kDown, kDown, kEnter, kEsc});
  s.screen.GotoXY(24, 10);
  uint8_t flags = 1;
  EditFlags(s.screen, &flags);
  const auto& f = s.keys.frames()[0];
  EXPECT_EQ(f.At(28, 7), (Cell{201, Attribute(c::kLightCyan, c::kBlack)}));
  EXPECT_EQ(f.At(10, 7), (Cell{201, Attribute(c::kBlue, c::kBlack)}));  // the editor dimmed
  EXPECT_EQ(f.Text(30, 9, 4), "A  X");
  EXPECT_EQ(f.Text(30, 10, 4), "B  -");
  EXPECT_EQ(f.Text(30, 16, 4), "H  -");
  EXPECT_EQ(f.At(30, 9).attribute, Attribute(c::kBlue, c::kLightGrey));
  EXPECT_EQ(f.At(30, 10).attribute, Attribute(c::kLightGrey, c::kBlack));
  EXPECT_EQ(f.At(33, 9).attribute, Attribute(c::kLightCyan, c::kBlack));
  EXPECT_EQ(f.Text(24, 24, 32), "X flag mean ON; - flag means OFF");
  EXPECT_EQ(s.keys.frames()[3].Text(33, 11, 1), "X");
  // Afterwards the saved rectangle is back and the field shows the byte.
  EXPECT_EQ(flags, 5);
  EXPECT_EQ(s.screen.Text(24, 10, 8), "X-X-----");
  EXPECT_EQ(s.RunAttribute(24, 10, 8), kShown);
  EXPECT_EQ(s.screen.At(28, 7), (Cell{177, Attribute(c::kLightGrey, c::kBlack)}));
  EXPECT_EQ(s.screen.At(8, 3), (Cell{177, Attribute(c::kLightGrey, c::kBlack)}));
}

TEST(ShowFlags, BitZeroFirst) {
  ScriptedScreen s;
  // Bit n is drawn at column 3 + n, the reverse of a written binary number: 5 marks the first and
  // third columns.
  ShowFlags(s.screen, 3, 4, 5);
  EXPECT_EQ(s.screen.Text(3, 4, 8), "X-X-----");
  ShowFlags(s.screen, 3, 4, 0x81);
  EXPECT_EQ(s.screen.Text(3, 4, 8), "X------X");
  EXPECT_EQ(s.RunAttribute(3, 4, 8), kShown);
}

}  // namespace
}  // namespace veldc::ui
