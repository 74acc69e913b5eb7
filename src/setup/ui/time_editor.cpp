#include <string>

#include "setup/ui/colours.h"
#include "setup/ui/field_editors.h"
#include "shared/caller_text.h"

namespace veldc::ui {
namespace {

using console::IsChar;
namespace scan = console::scan;

constexpr size_t kLength = 5;   // "HH:MM"
constexpr char kBlanked = ' ';  // a digit taken away with Del, until one is typed

bool HoursRead24(const std::string& t) {
  return t[0] == '2' && t[1] == '4';
}

// Whether the digit may stand at position p, judged by the hour digits to its left.
bool Allowed(const std::string& t, size_t p, char digit) {
  switch (p) {
    case 0:
      return digit <= '2';
    case 1:
      return t[0] != '2' || digit <= '4';
    case 3:
      return !HoursRead24(t) && digit <= '5';
    case 4:
      return true;
    default:
      return false;
  }
}

}  // namespace

void EditTime(console::Screen& screen, std::string* text) {
  if (text->size() != kLength) *text = "00:00";
  const std::string original = *text;
  std::string t = original;
  const int x0 = screen.CursorX();
  const int y0 = screen.CursorY();
  auto draw = [&](ColourPair colours) {
    screen.SetTextColour(colours.fg);
    screen.SetBackground(colours.bg);
    screen.GotoXY(x0, y0);
    screen.Write(shared::ControlCharactersShownAs(t, '?'));
  };
  screen.SetCursorVisible(true);
  draw(kEditingColours);
  size_t p = 0;
  for (;;) {
    screen.GotoXY(x0 + static_cast<int>(p), y0);
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEnter)) {
      // A blanked digit is confirmed as 0, so that the text stays a time.
      for (char& c : t) {
        if (c == kBlanked) c = '0';
      }
      break;
    }
    if (IsChar(key, console::kEscape)) {
      t = original;
      break;
    }
    if (key.extended) {
      switch (key.code) {
        case scan::kLeft:
          if (p > 0) --p;
          if (p == 2) p = 1;
          break;
        case scan::kRight:
          if (p < 4) ++p;
          if (p == 2) p = 3;
          break;
        case scan::kHome:
          p = 0;
          break;
        case scan::kEnd:
          p = 4;
          break;
        case scan::kDel:
          if (p != 2 && p < kLength) {
            t[p] = kBlanked;
            draw(kEditingColours);
          }
          break;
        default:
          break;
      }
      continue;
    }
    const char c = static_cast<char>(key.code);
    if (c < '0' || c > '9' || p >= kLength || !Allowed(t, p, c)) continue;
    t[p] = c;
    // The hours go no higher than 24: a first digit of 2 before a second digit above 4
    // takes that digit back to 0.
    if (p == 0 && c == '2' && t[1] > '4') t[1] = '0';
    ++p;
    if (p == 2) {
      t[2] = ':';
      p = 3;
    }
    if (HoursRead24(t)) {
      t[3] = '0';
      t[4] = '0';
    }
    draw(kEditingColours);
  }
  draw(kValueColours);
  screen.SetCursorVisible(false);
  *text = t.substr(0, kLength);
}

}  // namespace veldc::ui
