#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/console_backend.h"
#include "platform/console/key_event.h"

// The setup's text screen: 80 x 25 cells of a CP437 character and an attribute byte
// (text colour in the low four bits, background in the next three), a cursor and the
// current colours. Everything is drawn into the cells; a backend shows them when a key
// is read or Refresh is called. Coordinates are 1-based, column 1-80 and row 1-25;
// writes outside the screen are dropped.

namespace veldc::console {

// The sixteen text-mode colours.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// The attribute byte of a text colour (0-15) on a background (taken modulo 8).
constexpr uint8_t Attribute(int fg, int bg) {
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4));
}

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = Attribute(kLightGrey, kBlack);

  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // Bytes a saved rectangle takes: two a cell, character then attribute.
  static constexpr int RegionBytes(int x1, int y1, int x2, int y2) {
    return 2 * (x2 - x1 + 1) * (y2 - y1 + 1);
  }

  // A screen of blanks in light grey on black, shown by `backend` (none: drawn only).
  explicit Screen(ConsoleBackend* backend = nullptr);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Cursor and colours.
  void GotoXY(int x, int y);
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  void SetTextColour(int fg);
  void SetBackground(int bg);  // 8-15 are taken modulo 8
  int TextColour() const { return fg_; }
  int Background() const { return bg_; }
  uint8_t CurrentAttribute() const { return Attribute(fg_, bg_); }
  // Hidden, or shown as an underline.
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }

  // Writes CP437 text at the cursor in the current colours and moves the cursor on; a
  // carriage return goes to column 1, a line feed one row down (scrolling at the last
  // row); past column 80 the text goes on in the next row, and stops at the last cell.
  void Write(std::string_view cp437);
  void WriteChar(uint8_t character);
  // Blanks from the cursor to the end of its row in the current colours.
  void ClearToEndOfLine();
  // Blanks the whole screen in the current colours; cursor to (1, 1).
  void Clear();

  // One cell, and writing one without moving the cursor.
  Cell At(int x, int y) const;
  void Put(int x, int y, Cell cell);
  // The characters of a row from column x on, `length` of them (to the end: -1).
  std::string Text(int x, int y, int length = -1) const;

  // Copies the rectangle (x1, y1)-(x2, y2) into `buffer`, RegionBytes() of it, row by
  // row, and back. A rectangle outside the screen copies nothing.
  void SaveRegion(int x1, int y1, int x2, int y2, uint8_t* buffer) const;
  void RestoreRegion(int x1, int y1, int x2, int y2, const uint8_t* buffer);

  // Shows the screen now (before a pause, a shell or the end).
  void Refresh();
  // Shows the screen and waits for a key. Once input has ended every call answers Esc
  // at once and InputEnded() is true, so that every loop of the setup winds down.
  KeyEvent ReadKey();
  bool InputEnded() const { return inputEnded_; }
  // Lets a child program have the terminal, and takes it back (drawn again).
  void Suspend();
  void Resume();

 private:
  bool Inside(int x, int y) const { return x >= 1 && x <= kColumns && y >= 1 && y <= kRows; }
  Cell& CellAt(int x, int y) { return cells_[(y - 1) * kColumns + (x - 1)]; }
  void ScrollUp();

  ConsoleBackend* backend_;
  std::array<Cell, kColumns * kRows> cells_{};
  int cursorX_ = 1;
  int cursorY_ = 1;
  int fg_ = kLightGrey;
  int bg_ = kBlack;
  bool cursorVisible_ = true;
  bool inputEnded_ = false;
};

}  // namespace veldc::console
