#include "platform/signals.h"

#include <windows.h>

#include <atomic>

// Console control events stand for the signals: Ctrl+C and Ctrl+Break for an interrupt,
// closing the console window for a hang-up, a log-off or shutdown for a termination
// request. A handler runs on a thread of its own; returning FALSE passes the event on to
// the default handler, which ends the process.

namespace veldc::platform {
namespace {

constexpr int kHangUp = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

std::atomic<int> pendingSignal{0};
std::atomic<bool> caught{false};
std::atomic<bool> installed{false};
std::atomic<int> deferDepth{0};
std::atomic<int> heldBack{0};  // an event that came while writes were deferred
HANDLE writesDone = nullptr;   // set while no write is deferred

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return kInterrupt;
    case CTRL_CLOSE_EVENT:
      return kHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return kTerminate;
    default:
      return 0;
  }
}

BOOL WINAPI OnControl(DWORD event) {
  const int signal = SignalOf(event);
  if (signal == 0) return FALSE;
  if (caught) {
    int none = 0;
    pendingSignal.compare_exchange_strong(none, signal);
    // After a close, log-off or shutdown the process ends once this returns: the time
    // the host allows is left to the program's own exit path.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
  }
  if (deferDepth > 0) {
    int none = 0;
    heldBack.compare_exchange_strong(none, signal);
    WaitForSingleObject(writesDone, INFINITE);
  }
  return FALSE;
}

void Install() {
  bool expected = false;
  if (!installed.compare_exchange_strong(expected, true)) return;
  writesDone = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace

EndSignalsDeferred::EndSignalsDeferred() {
  Install();
  if (deferDepth++ == 0) ResetEvent(writesDone);
}

EndSignalsDeferred::~EndSignalsDeferred() {
  // A held-back event acts here: its handler goes on to the default one.
  if (--deferDepth == 0) SetEvent(writesDone);
}

void CatchEndSignals() {
  caught = true;
  Install();
}

int PendingEndSignal() {
  return pendingSignal;
}

bool EndSignalWaiting() {
  return pendingSignal != 0 || heldBack != 0;
}

const char* SignalName(int signal) {
  switch (signal) {
    case kHangUp:
      return "SIGHUP";
    case kTerminate:
      return "SIGTERM";
    case kInterrupt:
      return "SIGINT";
    default:
      return "signal";
  }
}

}  // namespace veldc::platform
