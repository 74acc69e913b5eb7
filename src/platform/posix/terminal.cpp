/*
 * Switches one terminal between the settings found by the first successful EnterRawMode and a raw
 * copy of them, both kept in one function-local static. SuspendRawMode leaves the raw flag set, so
 * ResumeRawMode goes raw again after it, whereas after RestoreTerminalMode, which clears the flag,
 * it does nothing.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace veldc::platform {
namespace {

struct Saved {
  int fd = -1;
  bool raw = false;
  struct termios original {};
  struct termios rawMode {};
};

Saved& State() {
  static Saved saved;
  return saved;
}

}  // namespace

bool EnterRawMode(int fd) {
  Saved& s = State();
  if (!isatty(fd)) return false;
  // A repeated call keeps the first settings: reading them again now could record raw mode as the
  // original.
  if (s.fd < 0) {
    if (tcgetattr(fd, &s.original) != 0) return false;
    s.fd = fd;
  }
  s.rawMode = s.original;
  cfmakeraw(&s.rawMode);
  // A read waits for one byte and then returns, with no timeout.
  s.rawMode.c_cc[VMIN] = 1;
  s.rawMode.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &s.rawMode) != 0) return false;
  s.raw = true;
  return true;
}

void RestoreTerminalMode() {
  Saved& s = State();
  if (s.fd < 0) return;
  tcsetattr(s.fd, TCSANOW, &s.original);
  s.raw = false;
}

void SuspendRawMode() {
  Saved& s = State();
  if (s.fd >= 0 && s.raw) tcsetattr(s.fd, TCSANOW, &s.original);
}

void ResumeRawMode() {
  Saved& s = State();
  if (s.fd >= 0 && s.raw) tcsetattr(s.fd, TCSANOW, &s.rawMode);
}

bool TerminalSize(int fd, int* rows, int* columns) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *columns = ws.ws_col;
  return true;
}

}  // namespace veldc::platform
