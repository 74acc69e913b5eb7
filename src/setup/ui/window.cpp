/*
 * Draws windows, frames, shadows and text by writing character and attribute cells to a Screen,
 * and keeps a copy of a rectangle so that it can be put back. DrawWindow fills the box, lays the
 * title over its top edge and hands the outer edge to DrawShadow, which recolours what is already
 * on screen; the background therefore has to be drawn first. An overlay's SavedRegion must
 * likewise be built before the overlay is drawn, since it copies the cells as it finds them.
 */
#include "setup/ui/window.h"

#include "setup/ui/colours.h"
#include "shared/caller_text.h"

namespace veldc::ui {
namespace {

// The rows of kFrames are filled by position, so this field order and the order of their numbers
// must change together.
struct FrameChars {
  uint8_t vertical, horizontal, bottomRight, topLeft, topRight, bottomLeft, leftBracket,
      rightBracket;
};

constexpr FrameChars kFrames[2] = {
    {179, 196, 217, 218, 191, 192, 180, 195},
    {186, 205, 188, 201, 187, 200, 181, 198},
};

// Any style other than kSingleFrame gets the double set, so the index stays within the two rows.
const FrameChars& Frame(int style) {
  return kFrames[style == kSingleFrame ? 0 : 1];
}

void PutChar(Screen& screen, int x, int y, uint8_t character, uint8_t attribute) {
  screen.Put(x, y, console::Cell{character, attribute});
}

}  // namespace

void DrawWindow(Screen& screen, int style, int x1, int y1, int x2, int y2, int shadow, int fg,
                int bg, std::string_view title) {
  const FrameChars& f = Frame(style);
  const uint8_t attribute = console::Attribute(fg, bg);
  const int length = static_cast<int>(title.size());
  // The title block ends just left of the top-right corner; one too long for the edge
  // is left out rather than overwrite a corner.
  const bool withTitle = length > 0 && length <= x2 - x1 - 5;
  // Bracket, blank, title, blank, bracket take length + 4 cells and end at x2 - 1. With x2 = 50
  // and "Probe", they run from 41 to 49, the text from 43. The longest title allowed starts at x1
  // + 1, next to the left corner.
  const int titleStart = x2 - length - 4;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      uint8_t c = ' ';
      if (y == y1 || y == y2) {
        if (x == x1) {
          c = y == y1 ? f.topLeft : f.bottomLeft;
        } else if (x == x2) {
          c = y == y1 ? f.topRight : f.bottomRight;
        } else {
          c = f.horizontal;
        }
      } else if (x == x1 || x == x2) {
        c = f.vertical;
      }
      PutChar(screen, x, y, c, attribute);
    }
  }
  if (withTitle) {
    PutChar(screen, titleStart, y1, f.leftBracket, attribute);
    PutChar(screen, titleStart + 1, y1, ' ', attribute);
    const uint8_t titleAttribute = console::Attribute(kTitleColour, bg);
    for (int i = 0; i < length; ++i) {
      PutChar(screen, titleStart + 2 + i, y1, static_cast<uint8_t>(title[i]), titleAttribute);
    }
    PutChar(screen, titleStart + 2 + length, y1, ' ', attribute);
    PutChar(screen, titleStart + 3 + length, y1, f.rightBracket, attribute);
  }
  // The height passed is one less than the window's rows; DrawShadow adds the one back.
  if (shadow == 1) DrawShadow(screen, x1, y1, x2 - x1 + 1, y2 - y1);
  screen.GotoXY(x2, y2);
  screen.SetTextColour(fg);
  screen.SetBackground(bg);
}

// The top edge is rewritten from corner to corner, so a title standing in it gives way to the
// plain line; cells inside the frame are untouched.
void DrawFrame(Screen& screen, int style, int x1, int y1, int x2, int y2, int fg, int bg) {
  const FrameChars& f = Frame(style);
  const uint8_t attribute = console::Attribute(fg, bg);
  for (int x = x1 + 1; x < x2; ++x) {
    PutChar(screen, x, y1, f.horizontal, attribute);
    PutChar(screen, x, y2, f.horizontal, attribute);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    PutChar(screen, x1, y, f.vertical, attribute);
    PutChar(screen, x2, y, f.vertical, attribute);
  }
  PutChar(screen, x1, y1, f.topLeft, attribute);
  PutChar(screen, x2, y1, f.topRight, attribute);
  PutChar(screen, x1, y2, f.bottomLeft, attribute);
  PutChar(screen, x2, y2, f.bottomRight, attribute);
}

void DrawShadow(Screen& screen, int x, int y, int width, int height) {
  const uint8_t attribute = console::Attribute(kShadowColours.fg, kShadowColours.bg);
  auto shade = [&](int cx, int cy) {
    // A window at the screen's edge loses the part of its shadow that falls outside.
    if (cx < 1 || cx > Screen::kColumns || cy < 1 || cy > Screen::kRows) return;
    uint8_t c = screen.At(cx, cy).character;
    if (c == 176 || c == 177 || c == 178) c = 178;
    PutChar(screen, cx, cy, c, attribute);
  };
  // For a window from (10, 5) to (50, 12), x + width is 51 and height 7: this shades rows 6 to 13
  // of column 51, the next loop columns 12 to 50 of row 13.
  for (int i = 1; i <= height + 1; ++i) shade(x + width, y + i);
  for (int i = 2; i <= width - 1; ++i) shade(x + i, y + height + 1);
}

void PutTextAt(Screen& screen, int x, int y, int fg, int bg, std::string_view text) {
  screen.GotoXY(x, y);
  screen.SetTextColour(fg);
  screen.SetBackground(bg);
  // A record's text may hold control characters (a damaged file, a caller's name); on
  // the screen they would move the cursor or steer the terminal.
  screen.Write(shared::ControlCharactersShownAs(text, '?'));
}

void SetCursor(Screen& screen, bool visible) {
  screen.SetCursorVisible(visible);
}

// Keeps a reference to the screen, which must outlive this object because the destructor may still
// write to it.
SavedRegion::SavedRegion(Screen& screen, int x1, int y1, int x2, int y2)
    : screen_(screen),
      x1_(x1),
      y1_(y1),
      x2_(x2),
      y2_(y2),
      cells_(static_cast<size_t>(Screen::RegionBytes(x1, y1, x2, y2))) {
  screen_.SaveRegion(x1_, y1_, x2_, y2_, cells_.data());
}

SavedRegion::~SavedRegion() {
  Restore();
}

void SavedRegion::Restore() {
  // Restoring twice would overwrite whatever was drawn since the first time.
  if (restored_) return;
  restored_ = true;
  screen_.RestoreRegion(x1_, y1_, x2_, y2_, cells_.data());
}

}  // namespace veldc::ui
