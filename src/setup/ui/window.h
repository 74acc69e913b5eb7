#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"

// Framed windows with a title and a drop shadow, text at a place, the cursor, and
// saving a rectangle of the screen so that an overlay can be taken away again.

namespace veldc::ui {

using console::Screen;

// Frame character sets.
constexpr int kSingleFrame = 0;
constexpr int kDoubleFrame = 1;  // every window of the setup

// A filled window with corners (x1, y1) and (x2, y2), the title (empty: none) in
// yellow between brackets in the top edge ending just left of the top-right corner; a
// title longer than x2 - x1 - 5 is not drawn. shadow == 1 adds DrawShadow. Leaves the
// cursor at (x2, y2) with fg on bg set.
void DrawWindow(Screen& screen, int style, int x1, int y1, int x2, int y2, int shadow, int fg,
                int bg, std::string_view title = {});

// Only the corners and edges of a window (no fill, no title): dims a window while a
// dialog covers it and lights it again.
void DrawFrame(Screen& screen, int style, int x1, int y1, int x2, int y2, int fg, int bg);

// Dark grey on black over what is on screen: the column right of the window (rows
// y + 1 to y + height + 1) and the row below it (columns x + 2 to x + width - 1). The
// characters stay, except that the shade characters all become the dark shade.
void DrawShadow(Screen& screen, int x, int y, int width, int height);

// Moves to (x, y), sets the colours and writes the text.
void PutTextAt(Screen& screen, int x, int y, int fg, int bg, std::string_view text);

// Hides the cursor or shows it as an underline.
void SetCursor(Screen& screen, bool visible);

// A rectangle saved on construction and put back on destruction (or by Restore).
class SavedRegion {
 public:
  SavedRegion(Screen& screen, int x1, int y1, int x2, int y2);
  ~SavedRegion();
  SavedRegion(const SavedRegion&) = delete;
  SavedRegion& operator=(const SavedRegion&) = delete;
  // Puts the cells back now; the destructor then does nothing.
  void Restore();

 private:
  Screen& screen_;
  int x1_, y1_, x2_, y2_;
  std::vector<uint8_t> cells_;
  bool restored_ = false;
};

}  // namespace veldc::ui
