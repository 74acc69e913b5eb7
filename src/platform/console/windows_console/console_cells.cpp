/*
 * Turns a Screen into the cell, span and cursor structures of the Windows console, without calling
 * the console itself. CellsOf takes a copy of the screen, ChangedSpans compares two such copies,
 * and SpanCells converts one resulting span for output. Rows and columns count from 0 here, while
 * Screen counts from 1.
 */
#include "platform/console/windows_console/console_cells.h"

#include "platform/cp437.h"

namespace veldc::console {
namespace {

constexpr int kColumns = Screen::kColumns;
// The height of the underline cursor, in per cent of a cell.
constexpr DWORD kUnderlinePercent = 20;

}  // namespace

ScreenCells CellsOf(const Screen& screen) {
  ScreenCells cells;
  for (int y = 1; y <= Screen::kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) cells[(y - 1) * kColumns + (x - 1)] = screen.At(x, y);
  return cells;
}

CHAR_INFO CharInfoOf(Cell cell) {
  CHAR_INFO info{};
  const char32_t glyph = cell.character == 0 ? U' ' : platform::Cp437ToUnicode(cell.character);
  info.Char.UnicodeChar = static_cast<WCHAR>(glyph);
  // The top bit is dropped, leaving text colour and three background bits: 0x9F becomes 0x1F.
  info.Attributes = static_cast<WORD>(cell.attribute & 0x7F);
  return info;
}

// Gives at most one span a row, from the first to the last differing column, both included.
// Changes in columns 3 and 10 give {row, 3, 10}, with the equal cells between them.
std::vector<RowSpan> ChangedSpans(const ScreenCells& shown, const ScreenCells& wanted, int rows) {
  std::vector<RowSpan> spans;
  for (int row = 0; row < rows && row < Screen::kRows; ++row) {
    const size_t base = static_cast<size_t>(row) * kColumns;
    int first = -1;
    int last = -1;
    for (int x = 0; x < kColumns; ++x) {
      if (shown[base + static_cast<size_t>(x)] == wanted[base + static_cast<size_t>(x)]) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) spans.push_back({row, first, last});
  }
  return spans;
}

std::vector<CHAR_INFO> SpanCells(const ScreenCells& cells, RowSpan span) {
  std::vector<CHAR_INFO> out;
  for (int x = span.first; x <= span.last; ++x)
    out.push_back(CharInfoOf(cells[static_cast<size_t>(span.row * kColumns + x)]));
  return out;
}

// Longer lines are cut at 80 characters and rows past 25 dropped; the rest stays blank in the
// default colours.
ScreenCells MessageCells(const std::vector<std::string_view>& lines) {
  ScreenCells cells;
  for (size_t row = 0; row < lines.size() && row < static_cast<size_t>(Screen::kRows); ++row) {
    for (size_t x = 0; x < lines[row].size() && x < static_cast<size_t>(kColumns); ++x)
      cells[row * kColumns + x].character = static_cast<uint8_t>(lines[row][x]);
  }
  return cells;
}

CONSOLE_CURSOR_INFO CursorShape(bool visible) {
  CONSOLE_CURSOR_INFO info{};
  info.dwSize = kUnderlinePercent;
  info.bVisible = visible ? TRUE : FALSE;
  return info;
}

}  // namespace veldc::console
