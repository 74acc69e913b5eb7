/*
 * Keeps the terminal modes and the reset bytes in static storage, where a signal handler can use
 * them to put the terminal back. RememberTerminalModes has to succeed before ArmCrashGuard does
 * anything, and DisarmCrashGuard undoes the arming. The armed flag ties them together: while it is
 * set, the saved state is not overwritten.
 */
#include "platform/console/terminal/crash_guard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace veldc::console {
namespace {

constexpr int kSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];

// Fixed storage only: the handler may run at any moment.
struct termios savedModes;
int terminalFd = -1;
char reset[512];
size_t resetLength = 0;
struct sigaction previous[kCount];
volatile sig_atomic_t armed = 0;

extern "C" void RestoreOnSignal(int signal) {
  if (armed != 0) {
    // Cleared before the restore, so that a different signal arriving meanwhile does not start it
    // a second time.
    armed = 0;
    if (resetLength > 0) {
      ssize_t ignored = write(STDOUT_FILENO, reset, resetLength);
      (void)ignored;
    }
    tcsetattr(terminalFd, TCSANOW, &savedModes);
  }
  for (size_t i = 0; i < kCount; ++i) {
    if (kSignals[i] == signal) sigaction(signal, &previous[i], nullptr);
  }
  // A fault comes again when the handler returns and then meets the earlier handler;
  // a sent signal is sent again.
  if (signal == SIGQUIT || signal == SIGABRT) raise(signal);
}

}  // namespace

bool RememberTerminalModes(int fd) {
  if (armed != 0) return true;
  if (tcgetattr(fd, &savedModes) != 0) return false;
  terminalFd = fd;
  return true;
}

void ArmCrashGuard(std::string_view resetBytes) {
  if (armed != 0 || terminalFd < 0) return;
  resetLength = std::min(resetBytes.size(), sizeof reset);
  std::memcpy(reset, resetBytes.data(), resetLength);
  struct sigaction sa {};
  sa.sa_handler = RestoreOnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &sa, &previous[i]);
  // Set last: a signal caught while the handlers are still going in skips the restore.
  armed = 1;
}

void DisarmCrashGuard() {
  if (armed == 0) return;
  armed = 0;
  for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

}  // namespace veldc::console
