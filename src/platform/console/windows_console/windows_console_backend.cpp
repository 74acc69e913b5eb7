/*
 * Shows a Screen in a console window and reads its keys, using a second screen buffer so that the
 * console's own text stays untouched. Show turns the Screen into cells and Draw writes the spans
 * that differ from `shown`, the record of what the buffer holds; whatever may upset that record
 * clears `shownValid`, and the next Draw starts from a blank buffer. ReadKey turns input records
 * into a queue of keys and redraws when the window's size changes. Suspend and Resume switch
 * between the two buffers and input modes, and Close puts the first ones back, at the latest when
 * the program exits.
 */
#include "platform/console/windows_console/windows_console_backend.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/console/screen.h"
#include "platform/console/windows_console/console_cells.h"
#include "platform/console/windows_console/console_input.h"
#include "platform/cp437.h"
#include "platform/signals.h"

namespace veldc::console {
namespace {

// Ctrl+C arrives as character 3 because kInputMode leaves out ENABLE_PROCESSED_INPUT.
constexpr int kCtrlC = 3;
// One row fewer than the Screen has: a window of 24 rows shows the picture without its last row.
constexpr int kRowsNeeded = 24;
// How often a wait for a key looks at the window's size and at a pending end: a
// resized window does not always send an event.
constexpr DWORD kPollMs = 200;
// Keys as typed: no line editing, no echo, Ctrl+C a key, no mouse selection that would
// stop the program's output; size changes reported.
constexpr DWORD kInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

// The backend that holds the console now, or null. It does not own the object; Close clears it, so
// it cannot outlive the backend.
WindowsConsoleBackend* openBackend = nullptr;
bool atExitInstalled = false;

// exit() does not destroy the local objects of functions still running, so a backend held by one
// of them is closed here.
extern "C" void CloseAtExit() {
  if (openBackend != nullptr) openBackend->Close();
}

struct WindowSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The window's edges are inclusive, hence the + 1: columns 0 to 79 are 80. On failure `size` stays
// as it was.
bool WindowOf(HANDLE buffer, WindowSize* size) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(buffer, &info) == 0) return false;
  size->columns = info.srWindow.Right - info.srWindow.Left + 1;
  size->rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

// Widens CP437 bytes for WriteConsoleW: 0xC9 becomes U+2554, while a line feed stays a line feed.
std::wstring ConsoleText(std::string_view cp437) {
  std::wstring text;
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    // Control bytes move the cursor rather than show a glyph.
    text.push_back(b < 0x20 || b == 0x7F ? static_cast<wchar_t>(b)
                                         : static_cast<wchar_t>(platform::Cp437ToUnicode(b)));
  }
  return text;
}

}  // namespace

struct WindowsConsoleBackend::State {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE original = INVALID_HANDLE_VALUE;  // the console's own screen buffer
  // True when `original` was opened by Open and has to be closed; the standard output handle, used
  // otherwise, is not ours to close.
  bool ownsOriginal = false;
  HANDLE buffer = INVALID_HANDLE_VALUE;  // ours
  DWORD savedInputMode = 0;
  bool open = false;
  bool suspended = false;
  WindowSize window;
  bool tooSmall = false;
  bool shownValid = false;  // `shown` is what the buffer holds
  ScreenCells shown{};
  // Keys read but not yet handed out: one read can bring several, and ReadKey returns one per
  // call.
  std::deque<KeyEvent> keys;

  bool SizeChanged();
  void Fit();
  void Blank();
  void Draw(const ScreenCells& cells, int rows);
};

// Notes a new window size; the buffer then takes the window's size, so that there is
// nothing to scroll and the cells stay at the window's top left.
bool WindowsConsoleBackend::State::SizeChanged() {
  WindowSize now;
  if (!WindowOf(buffer, &now) || now == window) return false;
  // Stored before Fit, which decides from `window` whether there is room enough.
  window = now;
  Fit();
  return true;
}

void WindowsConsoleBackend::State::Fit() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(buffer, &info) == 0) return;
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  // The window goes to the top left before the buffer shrinks, since the console refuses a buffer
  // too small to hold the window where it stands.
  if (info.srWindow.Left != 0 || info.srWindow.Top != 0) {
    const SMALL_RECT origin{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &origin);
  }
  if (info.dwSize.X != columns || info.dwSize.Y != rows)
    SetConsoleScreenBufferSize(buffer, COORD{columns, rows});
  tooSmall = window.columns < Screen::kColumns || window.rows < kRowsNeeded;
  // After a resize the cells may no longer match `shown`, so the next Draw starts anew.
  shownValid = false;
}

void WindowsConsoleBackend::State::Blank() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(buffer, &info) == 0) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(buffer, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(buffer, Attribute(kLightGrey, kBlack), cells, COORD{0, 0}, &done);
  shown = ScreenCells{};
  shownValid = true;
}

// Brings the first `rows` rows of the buffer to `cells`, writing one block for each changed row. A
// span of row 1 from column 4 to 39 becomes a block 36 wide and 1 high.
void WindowsConsoleBackend::State::Draw(const ScreenCells& cells, int rows) {
  if (!shownValid) Blank();
  for (const RowSpan& span : ChangedSpans(shown, cells, rows)) {
    const std::vector<CHAR_INFO> row = SpanCells(cells, span);
    SMALL_RECT region{static_cast<SHORT>(span.first), static_cast<SHORT>(span.row),
                      static_cast<SHORT>(span.last), static_cast<SHORT>(span.row)};
    const COORD size{static_cast<SHORT>(row.size()), 1};
    if (WriteConsoleOutputW(buffer, row.data(), size, COORD{0, 0}, &region) == 0) {
      shownValid = false;  // drawn whole the next time
      return;
    }
  }
  // This takes in the rows beyond `rows` too, though they were not written. It holds because a
  // window that gains rows goes through Fit, which has everything drawn again.
  shown = cells;
}

WindowsConsoleBackend::WindowsConsoleBackend(std::unique_ptr<State> state)
    : state_(std::move(state)) {}

// Takes over the console, or returns null with the reason in `error`. The steps that can fail come
// before the input mode is changed, so an early return has just handles to give back.
std::unique_ptr<WindowsConsoleBackend> WindowsConsoleBackend::Open(std::string* error) {
  if (openBackend != nullptr) {
    *error = "the console is in use already";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->input = GetStdHandle(STD_INPUT_HANDLE);
  state->original = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // The first call does two jobs: it fails when the input is no console, and it saves the mode
  // that Suspend and Close restore.
  if (GetConsoleMode(state->input, &state->savedInputMode) == 0 ||
      GetConsoleScreenBufferInfo(state->original, &info) == 0) {
    *error = "standard input and output must be a console window, not redirected";
    return nullptr;
  }
  // The buffer shown now, to show again at the end. Some consoles hand out a standard
  // output handle that follows whichever buffer is active; CONOUT$ opened now is this one.
  HANDLE shown =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (shown != INVALID_HANDLE_VALUE) {
    state->original = shown;
    state->ownsOriginal = true;
  }
  state->buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (state->buffer == INVALID_HANDLE_VALUE) {
    if (state->ownsOriginal) CloseHandle(state->original);
    *error = "the console gave no screen buffer (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  if (SetConsoleActiveScreenBuffer(state->buffer) == 0) {
    *error = "the console's screen could not be taken over (error " +
             std::to_string(GetLastError()) + ")";
    CloseHandle(state->buffer);
    if (state->ownsOriginal) CloseHandle(state->original);
    return nullptr;
  }
  SetConsoleMode(state->input, kInputMode);
  state->open = true;
  const CONSOLE_CURSOR_INFO hidden = CursorShape(false);
  SetConsoleCursorInfo(state->buffer, &hidden);
  WindowOf(state->buffer, &state->window);
  // Needs `window` from the line before to set `tooSmall`.
  state->Fit();
  platform::CatchEndSignals();

  std::unique_ptr<WindowsConsoleBackend> backend(new WindowsConsoleBackend(std::move(state)));
  openBackend = backend.get();
  // Registered once per process, however often a backend is opened; the handler looks up the open
  // one when it runs.
  if (!atExitInstalled) {
    atExitInstalled = true;
    atexit(CloseAtExit);
  }
  return backend;
}

WindowsConsoleBackend::~WindowsConsoleBackend() {
  Close();
}

// Gives the console back: its buffer is shown again before ours is closed, and its input mode is
// restored. `open` makes a second call do nothing, which matters because the destructor and the
// exit handler call this too.
void WindowsConsoleBackend::Close() {
  State& s = *state_;
  if (!s.open) return;
  s.open = false;
  SetConsoleActiveScreenBuffer(s.original);
  SetConsoleMode(s.input, s.savedInputMode);
  CloseHandle(s.buffer);
  s.buffer = INVALID_HANDLE_VALUE;
  if (s.ownsOriginal) CloseHandle(s.original);
  s.ownsOriginal = false;
  if (openBackend == this) openBackend = nullptr;
}

void WindowsConsoleBackend::WriteText(std::string_view cp437) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // The mode itself is not used; the call tells a console from a pipe or a file. A console gets
  // Unicode text, anything else the CP437 bytes unchanged.
  if (GetConsoleMode(out, &mode) != 0) {
    const std::wstring text = ConsoleText(cp437);
    DWORD written = 0;
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  std::fwrite(cp437.data(), 1, cp437.size(), stdout);
  std::fflush(stdout);
}

// Does nothing while closed or suspended, so the program that has the console meanwhile is not
// drawn over.
void WindowsConsoleBackend::Show(const Screen& screen) {
  State& s = *state_;
  if (!s.open || s.suspended) return;
  s.SizeChanged();
  if (s.tooSmall) {
    const std::string size =
        std::to_string(s.window.columns) + " x " + std::to_string(s.window.rows);
    // Kept in a named string because MessageCells is given views, which need the text to live
    // until the call is done.
    const std::string has = "this one has " + size + ".";
    s.Draw(MessageCells({"This screen is too small.", "It needs 80 x 24 characters;", has,
                         "Make it larger to go on,", "or press Ctrl+C to leave."}),
           std::min(s.window.rows, Screen::kRows));
    const CONSOLE_CURSOR_INFO hidden = CursorShape(false);
    SetConsoleCursorInfo(s.buffer, &hidden);
    s.shownValid = false;  // the picture comes back whole once there is room
    return;
  }
  const int rows = std::min(s.window.rows, Screen::kRows);
  s.Draw(CellsOf(screen), rows);
  const CONSOLE_CURSOR_INFO shape = CursorShape(screen.CursorVisible());
  SetConsoleCursorInfo(s.buffer, &shape);
  // The cursor is held within the rows shown: on row 25 of a 24-row window it goes to the last
  // visible row, 23 counted from 0.
  SetConsoleCursorPosition(s.buffer,
                           COORD{static_cast<SHORT>(screen.CursorX() - 1),
                                 static_cast<SHORT>(std::min(screen.CursorY(), rows) - 1)});
}

// Waits until there is a key to return. False means there will be none: the backend is closed, an
// end signal is pending, waiting or reading failed, or Ctrl+C was pressed while the window was too
// small.
bool WindowsConsoleBackend::ReadKey(const Screen& screen, KeyEvent* key) {
  State& s = *state_;
  if (!s.open) return false;
  for (;;) {
    // Keys already read go out first, before the end signal is looked at or the console is asked
    // for more.
    while (!s.keys.empty()) {
      const KeyEvent next = s.keys.front();
      s.keys.pop_front();
      if (!s.tooSmall) {
        *key = next;
        return true;
      }
      // While the screen cannot be seen keys do nothing, except Ctrl+C, which leaves.
      if (IsChar(next, kCtrlC)) return false;
    }
    if (platform::PendingEndSignal() != 0) return false;
    const DWORD waited = WaitForSingleObject(s.input, kPollMs);
    if (waited == WAIT_TIMEOUT) {
      // SizeChanged has noted the new size by now, so Show finds no further change and simply
      // draws.
      if (s.SizeChanged()) Show(screen);
      continue;
    }
    if (waited != WAIT_OBJECT_0) return false;
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (ReadConsoleInputW(s.input, records, 32, &got) == 0) return false;
    // Gathered over the whole batch, so several size events lead to one redraw.
    bool resized = false;
    for (DWORD i = 0; i < got; ++i) {
      const ConsoleInput in = TranslateInput(records[i]);
      resized = resized || in.resized;
      // A held key comes as one record with a count; a count of 3 puts three equal keys in the
      // queue.
      for (int n = 0; n < in.count; ++n) s.keys.push_back(in.key);
    }
    if (resized) Show(screen);
  }
}

// Lends the console to another program. Our buffer stays open with its picture, and keys already
// queued are kept.
void WindowsConsoleBackend::Suspend() {
  State& s = *state_;
  if (!s.open || s.suspended) return;
  s.suspended = true;
  SetConsoleActiveScreenBuffer(s.original);
  SetConsoleMode(s.input, s.savedInputMode);
}

void WindowsConsoleBackend::Resume() {
  State& s = *state_;
  if (!s.open || !s.suspended) return;
  s.suspended = false;
  SetConsoleMode(s.input, kInputMode);
  SetConsoleActiveScreenBuffer(s.buffer);
  s.window = WindowSize{};  // the size may have changed meanwhile
  // An empty `window` differs from the real one, so this runs Fit even if the size is the same,
  // and the next Show draws the whole picture. Nothing is drawn here.
  s.SizeChanged();
}

std::unique_ptr<HostConsole> OpenHostConsole(std::string* error) {
  return WindowsConsoleBackend::Open(error);
}

}  // namespace veldc::console
