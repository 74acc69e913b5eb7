/*
 * Runs two modal dialogs, each with its own key loop over a saved part of the screen. Both save
 * that part first, then dim the window beneath if one is named, draw their own window and read
 * keys until an answer or a choice is made. AskYesNo saves the whole screen, so its restore also
 * undoes the dimming. PickColour saves only the area around its grid and has to light the lower
 * frame again itself.
 */
#include "setup/ui/dialogs.h"

#include <algorithm>

#include "setup/ui/colours.h"
#include "setup/ui/window.h"

namespace veldc::ui {
namespace {

using console::IsChar;
using console::IsExtended;
namespace scan = console::scan;

bool NamesWindow(int px1, int py1, int px2, int py2) {
  return px1 != 0 || py1 != 0 || px2 != 0 || py2 != 0;
}

// The extended flag matters here: H, P, K and M have the same codes as the cursor keys and must
// stay plain letters.
bool IsCursorKey(console::KeyEvent key) {
  return IsExtended(key, scan::kUp) || IsExtended(key, scan::kDown) ||
         IsExtended(key, scan::kLeft) || IsExtended(key, scan::kRight);
}

}  // namespace

int AskYesNo(console::Screen& screen, int px1, int py1, int px2, int py2,
             std::string_view question) {
  SavedRegion saved(screen, 1, 1, Screen::kColumns, Screen::kRows);
  // A question of 40 characters gives left = (80 - 40 - 4) / 2 = 18, a window from column 18 to 61
  // and text in columns 20 to 59.
  int left = (Screen::kColumns - static_cast<int>(question.size()) - 4) / 2;
  if (left < 1) left = 1;  // a question wider than the screen is cut, not drawn off it
  if (NamesWindow(px1, py1, px2, py2)) {
    DrawFrame(screen, kDoubleFrame, px1, py1, px2, py2, kDimmedFrameColours.fg,
              kDimmedFrameColours.bg);
  }
  DrawWindow(screen, kDoubleFrame, left, 10, 79 - left, 16, 1, console::kCyan, console::kBlack);
  // With left at 1 the window ends at column 78 and the text keeps at most 74 characters, columns
  // 3 to 76.
  PutTextAt(screen, left + 2, 12, kValueColours.fg, kValueColours.bg,
            question.substr(0, static_cast<size_t>(std::max(0, 77 - left - 2))));
  struct Button {
    const char* text;
    int column;
    int answer;
  };
  const Button buttons[2] = {{"NO ", left + 8, 0}, {"YES ", left + 16, 1}};
  for (const Button& b : buttons)
    PutTextAt(screen, b.column, 14, kLabelColours.fg, kLabelColours.bg, b.text);
  int current = 0;
  int answer = -1;
  while (answer < 0) {
    PutTextAt(screen, buttons[current].column, 14, console::kBlack, console::kLightGrey,
              buttons[current].text);
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEnter)) {
      answer = buttons[current].answer;
    } else if (IsChar(key, console::kEscape) || IsChar(key, 'N') || IsChar(key, 'n')) {
      answer = 0;
    } else if (IsChar(key, 'Y') || IsChar(key, 'y')) {
      answer = 1;
    } else if (IsCursorKey(key)) {
      PutTextAt(screen, buttons[current].column, 14, kLabelColours.fg, kLabelColours.bg,
                buttons[current].text);
      // With two buttons any direction means the other one. The old button has been drawn plain
      // just before, since the loop only highlights.
      current = 1 - current;
    }
  }
  saved.Restore();
  return answer;
}

void PickColour(console::Screen& screen, int16_t* fg, int16_t* bg, int px1, int py1, int px2,
                int py2) {
  // Wider and taller than the window drawn below, so that its shadow is removed as well.
  SavedRegion saved(screen, 54, 8, 74, 19);
  const bool named = NamesWindow(px1, py1, px2, py2);
  if (named) {
    DrawFrame(screen, kDoubleFrame, px1, py1, px2, py2, kDimmedFrameColours.fg,
              kDimmedFrameColours.bg);
  }
  DrawWindow(screen, kDoubleFrame, 55, 8, 72, 17, 1, kWindowColours.fg, kWindowColours.bg, "Color");
  constexpr uint8_t kSquare = 254;
  auto drawCell = [&](int f, int b, bool current) {
    // The current cell swaps its colours. There are only 8 backgrounds, hence the modulo: 14 on 1
    // is shown as 1 on 6.
    const uint8_t attribute = current ? console::Attribute(b, f % 8) : console::Attribute(f, b);
    screen.Put(56 + f, 9 + b, console::Cell{kSquare, attribute});
  };
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 16; ++f) drawCell(f, b, false);
  }
  // A stored colour outside the grid starts on the cell it stands for modulo the grid.
  int f = ((*fg % 16) + 16) % 16;
  // The remainder keeps the sign in C++, so -3 % 8 is -3 and adding 8 gives 5; a stored 9 becomes
  // 1.
  int b = ((*bg % 8) + 8) % 8;
  for (;;) {
    drawCell(f, b, true);
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEnter)) {
      *fg = static_cast<int16_t>(f);
      *bg = static_cast<int16_t>(b);
      break;
    }
    if (IsChar(key, console::kEscape)) break;
    if (!IsCursorKey(key)) continue;
    drawCell(f, b, false);
    // Adding 7 steps back by one without going negative: from 0 to 7.
    if (IsExtended(key, scan::kUp)) b = (b + 7) % 8;
    if (IsExtended(key, scan::kDown)) b = (b + 1) % 8;
    if (IsExtended(key, scan::kLeft)) f = (f + 15) % 16;
    if (IsExtended(key, scan::kRight)) f = (f + 1) % 16;
  }
  saved.Restore();
  if (named) {
    DrawFrame(screen, kDoubleFrame, px1, py1, px2, py2, kWindowColours.fg, kWindowColours.bg);
  }
}

}  // namespace veldc::ui
