/*
 * Shows the eight flags of a byte as a row of marks and edits them in a pop-up window. EditFlags
 * notes the cursor position on entry, works inside a saved region and writes the compact row at
 * that position when the window is gone. Each toggle goes straight into *flags, so Esc closes the
 * window without undoing anything.
 */
#include "setup/ui/colours.h"
#include "setup/ui/field_editors.h"
#include "setup/ui/help_line.h"
#include "setup/ui/window.h"

namespace veldc::ui {
namespace {

using console::IsChar;
using console::IsExtended;
namespace scan = console::scan;

// Bit 0 is the lowest bit: for flags = 5, bits 0 and 2 are set and ShowFlags writes "X-X-----".
char FlagChar(uint8_t flags, int bit) {
  return (flags >> bit) & 1 ? 'X' : '-';
}

}  // namespace

void ShowFlags(console::Screen& screen, int x, int y, uint8_t flags) {
  std::string text;
  for (int bit = 0; bit < 8; ++bit) text.push_back(FlagChar(flags, bit));
  PutTextAt(screen, x, y, kValueColours.fg, kValueColours.bg, text);
}

void EditFlags(console::Screen& screen, uint8_t* flags) {
  const int x0 = screen.CursorX();
  const int y0 = screen.CursorY();
  {
    SavedRegion saved(screen, 8, 3, 67, 22);
    DrawFrame(screen, kDoubleFrame, 10, 7, 65, 18, kDimmedFrameColours.fg, kDimmedFrameColours.bg);
    DrawWindow(screen, kDoubleFrame, 28, 7, 37, 18, 1, kWindowColours.fg, kWindowColours.bg);
    ShowHelpLine(screen, "X flag mean ON; - flag means OFF");
    auto label = [&](int bit, ColourPair colours) {
      // A one-letter string: bit 0 is A in row 9, bit 7 is H in row 16.
      const char name[2] = {static_cast<char>('A' + bit), 0};
      PutTextAt(screen, 30, 9 + bit, colours.fg, colours.bg, name);
    };
    auto value = [&](int bit) {
      const char mark[2] = {FlagChar(*flags, bit), 0};
      PutTextAt(screen, 33, 9 + bit, console::kLightCyan, console::kBlack, mark);
    };
    for (int bit = 0; bit < 8; ++bit) {
      label(bit, kLabelColours);
      value(bit);
    }
    int current = 0;
    for (;;) {
      label(current, kHighlightColours);
      const console::KeyEvent key = screen.ReadKey();
      if (IsChar(key, console::kEscape)) break;
      if (IsExtended(key, scan::kUp) || IsExtended(key, scan::kLeft)) {
        label(current, kLabelColours);
        current = (current + 7) % 8;
      } else if (IsExtended(key, scan::kDown) || IsExtended(key, scan::kRight)) {
        label(current, kLabelColours);
        current = (current + 1) % 8;
      } else if (IsChar(key, console::kEnter)) {
        *flags = static_cast<uint8_t>(*flags ^ (1u << current));
        value(current);
      }
    }
  }
  // Has to follow the inner block, whose end restores the saved region; drawn earlier, a field
  // inside that region would get its old marks back.
  ShowFlags(screen, x0, y0, *flags);
}

}  // namespace veldc::ui
