#include "platform/terminal.h"

#include <windows.h>

#include "platform/win32/host.h"

// Raw mode on the Windows console: keys as typed (with VT sequences for the cursor and
// function keys), no echo, Ctrl+C a key; output through the console's VT processing, in
// code page 437 so that the door's CP437 bytes show as their glyphs.

namespace veldc::platform {
namespace {

struct Saved {
  bool saved = false;
  bool raw = false;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD inMode = 0;
  DWORD outMode = 0;
  UINT inCp = 0;
  UINT outCp = 0;
};

Saved& State() {
  static Saved saved;
  return saved;
}

void ApplyRaw(const Saved& s) {
  SetConsoleMode(s.in, ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_EXTENDED_FLAGS);
  if (s.out != INVALID_HANDLE_VALUE)
    SetConsoleMode(s.out, s.outMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                              DISABLE_NEWLINE_AUTO_RETURN);
  SetConsoleCP(437);
  SetConsoleOutputCP(437);
}

void ApplySaved(const Saved& s) {
  SetConsoleMode(s.in, s.inMode);
  if (s.out != INVALID_HANDLE_VALUE) SetConsoleMode(s.out, s.outMode);
  SetConsoleCP(s.inCp);
  SetConsoleOutputCP(s.outCp);
}

}  // namespace

bool EnterRawMode(int fd) {
  Saved& s = State();
  HANDLE in = win32::HandleOf(fd);
  DWORD mode = 0;
  if (in == INVALID_HANDLE_VALUE || GetConsoleMode(in, &mode) == 0) return false;
  if (!s.saved) {
    s.in = in;
    s.inMode = mode;
    s.out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(s.out, &s.outMode) == 0) s.out = INVALID_HANDLE_VALUE;
    s.inCp = GetConsoleCP();
    s.outCp = GetConsoleOutputCP();
    s.saved = true;
  }
  ApplyRaw(s);
  s.raw = true;
  return true;
}

void RestoreTerminalMode() {
  Saved& s = State();
  if (!s.saved) return;
  ApplySaved(s);
  s.raw = false;
}

void SuspendRawMode() {
  Saved& s = State();
  if (s.saved && s.raw) ApplySaved(s);
}

void ResumeRawMode() {
  Saved& s = State();
  if (s.saved && s.raw) ApplyRaw(s);
}

bool TerminalSize(int fd, int* rows, int* columns) {
  HANDLE h = win32::HandleOf(fd);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(h, &info) == 0 &&
      GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0)
    return false;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  return *rows > 0 && *columns > 0;
}

}  // namespace veldc::platform
