/*
 * Draws the cells of a Screen through ncurses and reads the keyboard itself with poll and read,
 * passing the bytes to a KeyDecoder instead of using getch. Open settles the locale, starts
 * ncurses, fills a State and then installs the signal handling; Close undoes this and runs from
 * the destructor or, failing that, at exit. Show first checks the terminal's size, then draws
 * either the cells or a message. ReadKey loops over decoded keys, end signals, size changes and
 * new input. The resize handler only sets a flag, which ReadKey and CheckSize act on later in
 * ordinary code.
 */
#include "platform/console/terminal/terminal_backend.h"

#ifndef NCURSES_WIDECHAR
// Has to come before curses.h, which otherwise may not declare cchar_t, setcchar and mvwadd_wch.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/console/screen.h"
#include "platform/console/terminal/colour_map.h"
#include "platform/console/terminal/crash_guard.h"
#include "platform/console/terminal/glyphs.h"
#include "platform/console/terminal/terminfo_keys.h"
#include "platform/cp437.h"
#include "platform/environment.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace veldc::console {
namespace {

// In raw mode Ctrl+C arrives as this byte and raises no interrupt signal.
constexpr int kCtrlC = 3;
// Rows the terminal needs: the setup draws nothing on row 25, the most common
// terminals and ssh sessions have 24.
constexpr int kRowsNeeded = 24;

// Set by the signal handler and by Resume, cleared by CheckSize; the type is one a handler may
// write.
volatile std::sig_atomic_t windowChanged = 0;

extern "C" void NoteWindowChange(int) {
  windowChanged = 1;
}

// The steady clock keeps the escape wait right when the system time is changed.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The one backend that has the terminal, so that an exit that skips its destructor
// still gives the terminal back.
TerminalBackend* openBackend = nullptr;
bool atExitInstalled = false;

extern "C" void CloseAtExit() {
  if (openBackend != nullptr) openBackend->Close();
}

// The ACS_ names read a table that ncurses fills for the terminal in use, so this gives proper
// values only after newterm and cannot become a constant table.
chtype LineGraphic(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kHorizontal:
      return ACS_HLINE;
    case LineGlyph::kVertical:
      return ACS_VLINE;
    case LineGlyph::kTopLeft:
      return ACS_ULCORNER;
    case LineGlyph::kTopRight:
      return ACS_URCORNER;
    case LineGlyph::kBottomLeft:
      return ACS_LLCORNER;
    case LineGlyph::kBottomRight:
      return ACS_LRCORNER;
    case LineGlyph::kTeeLeft:
      return ACS_LTEE;
    case LineGlyph::kTeeRight:
      return ACS_RTEE;
    case LineGlyph::kTeeTop:
      return ACS_TTEE;
    case LineGlyph::kTeeBottom:
      return ACS_BTEE;
    case LineGlyph::kCross:
      return ACS_PLUS;
    case LineGlyph::kShade:
      return ACS_CKBOARD;
    case LineGlyph::kBlock:
      return ACS_BLOCK;
    case LineGlyph::kBullet:
      return ACS_BULLET;
    case LineGlyph::kNone:
      break;
  }
  return '?';
}

// VELDC_CHARSET without "-" and "_", in capitals; empty when not set.
std::string CharsetAsked() {
  std::string clean;
  if (auto value = platform::GetEnv("VELDC_CHARSET")) {
    for (char c : *value) {
      // toupper is undefined for negative values, hence the cast to unsigned char. "utf-8" becomes
      // "UTF8".
      if (c != '-' && c != '_')
        clean.push_back(static_cast<char>(toupper(static_cast<unsigned char>(c))));
    }
  }
  return clean;
}

bool LocaleIsUtf8() {
  return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The terminal gets UTF-8 when the locale says so, when VELDC_CHARSET=UTF-8 asks for
// it, and, like the door's local screen, when the user chose no locale at all (C or
// POSIX); a locale of another character set, or VELDC_CHARSET=CP437, gets line
// graphics and ASCII.
void ChooseCharacterSet() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  // A program starts in the "C" locale; only then is the user's taken from the environment, so a
  // locale set earlier stays.
  if (current == nullptr || strcmp(current, "C") == 0) setlocale(LC_CTYPE, "");
  if (LocaleIsUtf8()) return;
  const std::string asked = CharsetAsked();
  current = setlocale(LC_CTYPE, nullptr);
  const bool noLocale =
      current == nullptr || strcmp(current, "C") == 0 || strcmp(current, "POSIX") == 0;
  // With no locale and nothing asked, this tries C.UTF-8 and then its other spelling. If neither
  // exists the locale stays as it was, and Open, which asks LocaleIsUtf8 again, falls back to line
  // graphics.
  if (asked == "UTF8" || (asked.empty() && noLocale)) {
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C.utf8");
  }
}

}  // namespace

struct TerminalBackend::State {
  SCREEN* terminal = nullptr;
  // True from a successful newterm until Close; drawing, reading, Suspend and Resume do nothing
  // without it.
  bool open = false;
  bool unicode = false;
  int colours = 0;
  int pairsAvailable = 0;
  // Colour pairs by terminal text colour (0-15) and background (0-7); 0 = none yet.
  std::array<std::array<short, 8>, 16> pairs{};
  // Pair 0 is ncurses' own default pair, so numbering starts at 1 and 0 can mark an empty slot in
  // the table.
  short nextPair = 1;
  KeyDecoder decoder;
  std::string underlineCursor;
  std::string defaultCursor;
  bool cursorShapeSent = false;
  bool tooSmall = false;
  // Makes the next Show repaint the whole terminal instead of only the differences ncurses knows
  // of.
  bool clearPending = true;
  struct sigaction oldWinch {};

  attr_t Attributes(uint8_t attribute, short* pair);
  void DrawCells(const Screen& screen);
  void DrawTooSmall();
  void CheckSize();
};

// Returns the ncurses attributes and puts the colour pair in *pair. Pairs are created on first use
// and then kept, since 16 text colours on 8 backgrounds make 128 combinations and a terminal may
// offer fewer. With 64 pairs, numbers 1 to 63 can be handed out.
attr_t TerminalBackend::State::Attributes(uint8_t attribute, short* pair) {
  const TerminalColour c = MapAttribute(attribute, colours);
  attr_t attrs = A_NORMAL;
  if (c.bold) attrs |= A_BOLD;
  if (c.reverse) attrs |= A_REVERSE;
  *pair = 0;
  if (colours >= 8) {
    short& slot = pairs[static_cast<size_t>(c.fg & 15)][static_cast<size_t>(c.bg & 7)];
    if (slot == 0 && nextPair < pairsAvailable) {
      init_pair(nextPair, static_cast<short>(c.fg), static_cast<short>(c.bg));
      slot = nextPair++;
    }
    *pair = slot;  // with every pair taken, the terminal's default colours
  }
  return attrs;
}

void TerminalBackend::State::DrawCells(const Screen& screen) {
  // On a terminal of 24 lines row 25 is skipped; the width needs no such limit because Show draws
  // cells only when there are 80 columns.
  for (int y = 1; y <= std::min(Screen::kRows, LINES); ++y) {
    for (int x = 1; x <= Screen::kColumns; ++x) {
      const Cell cell = screen.At(x, y);
      short pair = 0;
      const attr_t attrs = Attributes(cell.attribute, &pair);
      if (unicode) {
        wchar_t text[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(cell.character)), 0};
        // A zero would end the string at once and leave the cell without a character.
        if (text[0] == 0) text[0] = L' ';
        cchar_t glyph;
        setcchar(&glyph, text, attrs, pair, nullptr);
        mvwadd_wch(stdscr, y - 1, x - 1, &glyph);
      } else {
        const LineGlyph line = LineGlyphOf(cell.character);
        const chtype base =
            line != LineGlyph::kNone
                ? LineGraphic(line)
                : static_cast<chtype>(static_cast<unsigned char>(AsciiFallback(cell.character)));
        // Here the pair travels inside the chtype, while setcchar above takes it as a separate
        // argument.
        mvwaddch(stdscr, y - 1, x - 1, base | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
      }
    }
  }
}

void TerminalBackend::State::DrawTooSmall() {
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  const std::string size = std::to_string(COLS) + " x " + std::to_string(LINES);
  const std::vector<std::string> lines = {
      "This screen is too small.", "It needs 80 x 24 characters;", "this one has " + size + ".",
      "Make it larger to go on,",  "or press Ctrl+C to leave.",
  };
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), COLS);
  }
  curs_set(0);
}

void TerminalBackend::State::CheckSize() {
  if (windowChanged != 0) {
    // Cleared before the size is read, so that a resize arriving in between sets it again and is
    // handled by the next check.
    windowChanged = 0;
    int rows = 0;
    int cols = 0;
    // The handler installed by Open replaces the one of ncurses, so ncurses learns the new size
    // only through this call.
    if (platform::TerminalSize(STDOUT_FILENO, &rows, &cols)) resizeterm(rows, cols);
    clearPending = true;
  }
  tooSmall = LINES < kRowsNeeded || COLS < Screen::kColumns;
}

TerminalBackend::TerminalBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(std::string* error) {
  if (openBackend != nullptr) {
    *error = "the terminal is in use already";
    return nullptr;
  }
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* type = getenv("TERM");
  if (type == nullptr || *type == '\0') {
    *error = "TERM is not set, so the kind of terminal is unknown";
    return nullptr;
  }
  // ncurses goes by the locale when it starts, so this must precede newterm.
  ChooseCharacterSet();

  // The modes as found, for the crash guard; ncurses keeps its own copy for endwin.
  RememberTerminalModes(STDIN_FILENO);

  auto state = std::make_unique<State>();
  // ncurses puts a handler of its own in place of a default one; ours replaces it, and
  // what was there before either comes back at the end.
  sigaction(SIGWINCH, nullptr, &state->oldWinch);
  // Unlike initscr, which ends the program on an unknown terminal type, newterm returns null and
  // lets the caller report it.
  state->terminal = newterm(type, stdout, stdin);
  if (state->terminal == nullptr) {
    *error = std::string("the terminal type \"") + type + "\" is unknown";
    return nullptr;
  }
  set_term(state->terminal);
  state->open = true;
  state->unicode = LocaleIsUtf8();
  // Raw mode delivers control keys as bytes; without it Ctrl+C, Ctrl+Z or Ctrl+S would be acted on
  // by the terminal driver.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);  // the terminal then sends the sequences terminfo names
  intrflush(stdscr, FALSE);
  // On an 80 x 24 terminal the last cell drawn is the bottom right corner, which must not scroll
  // the picture.
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    // Rounded down to what MapAttribute distinguishes: 256 colours count as 16, and fewer than 8
    // as none.
    state->colours = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
    state->pairsAvailable = COLOR_PAIRS > 32767 ? 32767 : COLOR_PAIRS;
  }
  // The decoder is replaced now that the character set is known; the terminfo sequences must be
  // added afterwards or they would be lost with the old one.
  state->decoder = KeyDecoder(KeyDecoder::kDefaultEscapeWaitMs, state->unicode);
  AddTerminfoKeys(&state->decoder);
  state->underlineCursor = UnderlineCursorString();
  state->defaultCursor = DefaultCursorString();
  curs_set(0);
  ArmCrashGuard(ScreenResetString());

  platform::CatchEndSignals();
  struct sigaction sa {};
  sa.sa_handler = NoteWindowChange;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // a wait for a key returns, so the new size is drawn at once
  sigaction(SIGWINCH, &sa, nullptr);
  windowChanged = 0;

  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(std::move(state)));
  openBackend = backend.get();
  if (!atExitInstalled) {
    atExitInstalled = true;
    atexit(CloseAtExit);
  }
  return backend;
}

TerminalBackend::~TerminalBackend() {
  Close();
}

// The order matters: open is cleared first so that a second call returns at once, the cursor shape
// is sent while ncurses still runs, and the crash guard stays until endwin has restored the modes.
// Only then is the ncurses screen freed.
void TerminalBackend::Close() {
  State& s = *state_;
  if (!s.open) return;
  s.open = false;
  set_term(s.terminal);
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  wrefresh(stdscr);
  if (s.cursorShapeSent && !s.defaultCursor.empty()) putp(s.defaultCursor.c_str());
  curs_set(1);
  endwin();
  DisarmCrashGuard();
  delscreen(s.terminal);
  s.terminal = nullptr;
  sigaction(SIGWINCH, &s.oldWinch, nullptr);
  if (openBackend == this) openBackend = nullptr;
}

// Works after Close because the unicode flag outlives the ncurses screen. The output ends at the
// first zero byte, as fputs takes a C string.
void TerminalBackend::WriteText(std::string_view cp437) {
  const std::string text = state_->unicode ? platform::Cp437ToUtf8(cp437) : std::string(cp437);
  std::fputs(text.c_str(), stdout);
}

int TerminalBackend::Colours() const {
  return state_->colours;
}

bool TerminalBackend::Unicode() const {
  return state_->unicode;
}

void TerminalBackend::Show(const Screen& screen) {
  State& s = *state_;
  if (!s.open) return;
  s.CheckSize();
  if (s.clearPending) {
    s.clearPending = false;
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    // Marks the physical screen as unknown, so the next wrefresh clears it and sends everything.
    clearok(curscr, TRUE);
  }
  if (s.tooSmall) {
    s.DrawTooSmall();
    wrefresh(stdscr);
    s.clearPending = true;  // the picture comes back whole once there is room
    return;
  }
  s.DrawCells(screen);
  if (screen.CursorVisible()) {
    // The shape is sent once, when a cursor is first shown; Suspend resets the flag so that it is
    // sent again afterwards.
    if (!s.cursorShapeSent && !s.underlineCursor.empty()) {
      putp(s.underlineCursor.c_str());
      s.cursorShapeSent = true;
    }
    curs_set(1);
  } else {
    curs_set(0);
  }
  wmove(stdscr, std::min(screen.CursorY(), LINES) - 1, screen.CursorX() - 1);
  wrefresh(stdscr);
}

// Returns false once input has ended: by an end signal, a hang-up, a read error, or Ctrl+C while
// the terminal is too small. Keys already decoded are handed out before signals are looked at.
bool TerminalBackend::ReadKey(const Screen& screen, KeyEvent* key) {
  State& s = *state_;
  if (!s.open) return false;
  for (;;) {
    while (s.decoder.HasKey()) {
      const KeyEvent next = s.decoder.NextKey();
      if (!s.tooSmall) {
        *key = next;
        return true;
      }
      // While the screen cannot be seen keys do nothing, except Ctrl+C, which leaves.
      if (IsChar(next, kCtrlC)) return false;
    }
    if (platform::PendingEndSignal() != 0) return false;
    if (windowChanged != 0) Show(screen);

    const int64_t wait = s.decoder.WaitMs(NowMs());
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The wait ends when a pending Esc is due; with nothing pending, -1 waits without limit. A
    // signal interrupts it with EINTR, and the loop then checks the flags above.
    const int ready = poll(&input, 1, wait < 0 ? -1 : static_cast<int>(wait));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0) {
      s.decoder.Expire(NowMs());
      continue;
    }
    char bytes[256];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got > 0) {
      // A sequence split over two reads is completed in the decoder, which keeps the unfinished
      // start.
      s.decoder.Feed(std::string_view(bytes, static_cast<size_t>(got)), NowMs());
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return false;  // the terminal hung up
  }
}

void TerminalBackend::Suspend() {
  State& s = *state_;
  if (!s.open) return;
  if (s.cursorShapeSent && !s.defaultCursor.empty()) putp(s.defaultCursor.c_str());
  s.cursorShapeSent = false;
  // Saves the modes in use for reset_prog_mode in Resume, before endwin puts back those of the
  // shell.
  def_prog_mode();
  endwin();
}

// Draws nothing itself; the next Show asks for the size and repaints everything the child program
// left behind.
void TerminalBackend::Resume() {
  State& s = *state_;
  if (!s.open) return;
  reset_prog_mode();
  s.clearPending = true;
  windowChanged = 1;  // the size may have changed meanwhile
}

std::unique_ptr<HostConsole> OpenHostConsole(std::string* error) {
  return TerminalBackend::Open(error);
}

}  // namespace veldc::console
