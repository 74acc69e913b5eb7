/*
 * Drawing changes only the cell array and the cursor; the backend gets the whole screen when
 * Refresh, ReadKey or Resume hands it over. The cursor is kept inside the grid at all times, which
 * lets WriteChar and ClearToEndOfLine index cells without a check, while At and Put check the
 * coordinates they are given. Once a read fails, the ended flag stays set and the backend is not
 * asked for keys again.
 */
#include "platform/console/screen.h"

#include <algorithm>
#include <cstring>

namespace veldc::console {

Screen::Screen(ConsoleBackend* backend) : backend_(backend) {}

void Screen::GotoXY(int x, int y) {
  cursorX_ = std::clamp(x, 1, kColumns);
  cursorY_ = std::clamp(y, 1, kRows);
}

void Screen::SetTextColour(int fg) {
  fg_ = fg & 0x0F;
}

void Screen::SetBackground(int bg) {
  bg_ = bg & 0x07;
}

// Rows 2 to 25 move up by one. The ranges overlap, which std::move allows because the destination
// begins before the source. The freed bottom row takes the current colours, and the cursor stays
// where it is.
void Screen::ScrollUp() {
  std::move(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', CurrentAttribute()});
}

void Screen::WriteChar(uint8_t character) {
  if (character == '\r') {
    cursorX_ = 1;
    return;
  }
  if (character == '\n') {
    if (cursorY_ == kRows) {
      ScrollUp();
    } else {
      ++cursorY_;
    }
    return;
  }
  CellAt(cursorX_, cursorY_) = Cell{character, CurrentAttribute()};
  // At column 80 of row 25 neither branch applies: the cursor stays, and further characters
  // overwrite the last cell without scrolling.
  if (cursorX_ < kColumns) {
    ++cursorX_;
  } else if (cursorY_ < kRows) {
    cursorX_ = 1;
    ++cursorY_;
  }
}

void Screen::Write(std::string_view cp437) {
  for (char c : cp437) WriteChar(static_cast<uint8_t>(c));
}

void Screen::ClearToEndOfLine() {
  for (int x = cursorX_; x <= kColumns; ++x) CellAt(x, cursorY_) = Cell{' ', CurrentAttribute()};
}

void Screen::Clear() {
  cells_.fill(Cell{' ', CurrentAttribute()});
  cursorX_ = 1;
  cursorY_ = 1;
}

Cell Screen::At(int x, int y) const {
  if (!Inside(x, y)) return Cell{};
  return cells_[(y - 1) * kColumns + (x - 1)];
}

void Screen::Put(int x, int y, Cell cell) {
  if (Inside(x, y)) CellAt(x, y) = cell;
}

std::string Screen::Text(int x, int y, int length) const {
  std::string text;
  if (!Inside(x, y)) return text;
  // From x = 78 a length of 5 ends at min(80, 82) = 80 and gives three characters; a length of 0
  // ends before x and gives none.
  int end = length < 0 ? kColumns : std::min(kColumns, x + length - 1);
  for (int c = x; c <= end; ++c) text.push_back(static_cast<char>(At(c, y).character));
  return text;
}

void Screen::SaveRegion(int x1, int y1, int x2, int y2, uint8_t* buffer) const {
  // A rectangle that is only partly on the screen is refused whole, not clipped, and the buffer
  // stays untouched.
  if (!Inside(x1, y1) || !Inside(x2, y2) || x2 < x1 || y2 < y1) return;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const Cell& cell = cells_[(y - 1) * kColumns + (x - 1)];
      *buffer++ = cell.character;
      *buffer++ = cell.attribute;
    }
  }
}

void Screen::RestoreRegion(int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  if (!Inside(x1, y1) || !Inside(x2, y2) || x2 < x1 || y2 < y1) return;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      Cell& cell = CellAt(x, y);
      cell.character = *buffer++;
      cell.attribute = *buffer++;
    }
  }
}

void Screen::Refresh() {
  if (backend_ != nullptr) backend_->Show(*this);
}

KeyEvent Screen::ReadKey() {
  KeyEvent key = CharKey(kEscape);
  if (inputEnded_ || backend_ == nullptr) {
    inputEnded_ = true;
    return key;
  }
  backend_->Show(*this);
  if (!backend_->ReadKey(*this, &key)) {
    inputEnded_ = true;
    return CharKey(kEscape);
  }
  return key;
}

void Screen::Suspend() {
  if (backend_ != nullptr) backend_->Suspend();
}

void Screen::Resume() {
  if (backend_ != nullptr) {
    backend_->Resume();
    backend_->Show(*this);
  }
}

}  // namespace veldc::console
