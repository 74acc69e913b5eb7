#pragma once

#include <windows.h>

#include <array>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"

// The Screen's cells as the console's: each CP437 character as the Unicode character of
// its glyph, the attribute byte as the console's attribute bits, which have the text
// mode's layout (blink, the top bit, is left out). Only the part of each row that
// changed since the last picture is written.

namespace veldc::console {

using ScreenCells = std::array<Cell, Screen::kColumns * Screen::kRows>;

ScreenCells CellsOf(const Screen& screen);

CHAR_INFO CharInfoOf(Cell cell);

// The changed columns of one row, 0-based and inclusive.
struct RowSpan {
  int row = 0;
  int first = 0;
  int last = 0;

  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// The spans of the first `rows` rows in which `wanted` differs from `shown`.
std::vector<RowSpan> ChangedSpans(const ScreenCells& shown, const ScreenCells& wanted, int rows);

// The console cells of a span.
std::vector<CHAR_INFO> SpanCells(const ScreenCells& cells, RowSpan span);

// The cells of a screen that shows only `lines` of text in light grey at the top left.
ScreenCells MessageCells(const std::vector<std::string_view>& lines);

// The cursor's shape: hidden, or an underline.
CONSOLE_CURSOR_INFO CursorShape(bool visible);

}  // namespace veldc::console
