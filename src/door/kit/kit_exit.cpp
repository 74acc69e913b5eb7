#include <cstdio>
#include <cstdlib>

#include "door/kit/kit_state.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace veldc::kit {
namespace {

struct ReasonInfo {
  const char* logText;
  const char* callerText;  // what the caller is told, if anything
  int errorlevel;
  bool hangUp;
};

ReasonInfo InfoFor(ExitReason reason) {
  switch (reason) {
    case ExitReason::kCarrierLost:
      return {"Carrier lost, exiting door", nullptr, kCarrierLostErrorlevel, false};
    case ExitReason::kTimeLimit:
      return {"User's time limit expired, exiting door",
              "\n\r\n\r`bright red`Sorry, your time in the door is up.`white`\n\r",
              kTimeLimitErrorlevel, false};
    case ExitReason::kInactivity:
      return {"User keyboard inactivity time limit exceeded, exiting door",
              "\n\r\n\r`bright red`No key was pressed for too long; the call ends.`white`\n\r",
              kInactivityErrorlevel, true};
    case ExitReason::kSysopHangUp:
      return {"System operator terminating call, exiting door",
              "\n\r\n\r`bright white`The sysop is ending your call.`white`\n\r",
              kSysopHangUpErrorlevel, true};
    case ExitReason::kSysopReturn:
      return {"System operator returning user to BBS, exiting door",
              "\n\r\n\r`bright white`The sysop is returning you to the BBS.`white`\n\r",
              kSysopReturnErrorlevel, false};
  }
  return {"", nullptr, 1, false};
}

// Writes the caller's data back, writes the last log line, drops the line if asked
// and gives the terminal back.
void Wrap() {
  KitState& s = State();
  KitControl& c = Control();
  s.finished = true;
  s.hookRunning = false;
  if (s.started) {
    WriteBackResult r = WriteBackDropFile(s.drop, c, DebugRetries(), &s.readBack);
    if (!r.ok) {
      WriteLogLine("Unable to write the caller's data back to the drop file: " + r.message);
      if (!s.console.IsLine() || !s.logOpen)
        s.console.Show("\n\r \xFE Unable to write the caller's data back: " + r.message + "\n\r");
    } else if (r.changed) {
      DebugLog("Caller's data written back to " + s.drop.path);
    }
    if (s.logOpen)
      for (const std::string& line : WriteBackLogLines(
               s.drop.kind, DropFileKindName(s.drop.kind),
               WriteBackChanges(s.readBack, WriteBackFieldsOf(c), r.carried), r.ok, s.applyByHand))
        WriteLogLine(line);
  }
  if (s.logOpen && !s.inAtExit)
    WriteLogLine("Exiting door with errorlevel " + std::to_string(s.errorlevel));
  FlushOutput();
  if (s.hangUp && c.Baud != 0) s.line.HangUp();
  TearDownStatusArea();
  FlushOutput();
  platform::RestoreTerminalMode();
  s.ended = true;
  std::fflush(nullptr);
}

[[noreturn]] void Finish() {
  KitState& s = State();
  Wrap();
  std::exit(s.errorlevel & 0xFF);
}

}  // namespace

bool KitWriteBack(std::string* problem) {
  KitState& s = State();
  if (!s.started) return true;
  WriteBackResult r = WriteBackDropFile(s.drop, Control(), DebugRetries());
  if (!r.ok) {
    *problem = r.message;
    return false;
  }
  if (r.changed) DebugLog("Caller's data written back to " + s.drop.path);
  return true;
}

void EndDoor(ExitReason reason) {
  KitState& s = State();
  ReasonInfo info = InfoFor(reason);
  if (s.finished) return;
  unsigned bit = 1u << static_cast<unsigned>(reason);
  if ((s.reasonsLogged & bit) == 0) WriteLogLine(info.logText);
  s.reasonsLogged |= bit;
  if (s.exiting) {
    // Inside the leaving routine: it goes on without the caller (input returns at once)
    // so that it can still save what it must; the errorlevel chosen before stays.
    s.gaveUp = true;
    s.hangUp = s.hangUp || info.hangUp;
    return;
  }
  if (info.callerText != nullptr) SendDoorText(info.callerText);
  KitExit(info.errorlevel, info.hangUp);
}

void LeaveWithoutKitExit() {
  KitState& s = State();
  if (!s.started || s.exiting || s.ended) return;
  // The door returned from main (or called exit) without KitExit. Its exit status is
  // not known here and the statics its leaving routine may use can already be
  // destroyed, so only the kit's own part of the end is done.
  s.exiting = true;
  s.inAtExit = true;
  Wrap();
}

void KitApplyByHand(std::string_view reason) {
  std::string& noted = State().applyByHand;
  if (noted.find(reason) != std::string::npos) return;
  if (!noted.empty()) noted += "; ";
  noted += reason;
}

void KitExit(int errorlevel, bool hangUp) {
  KitState& s = State();
  if (s.ended) {
    // Called while the program ends (from a destructor, say): nothing is left to run.
    FlushOutput();
    std::fflush(nullptr);
    std::_Exit((s.started ? s.errorlevel : errorlevel) & 0xFF);
  }
  if (s.exiting) Finish();  // an end inside the leaving routine keeps the first errorlevel
  s.exiting = true;
  s.errorlevel = errorlevel;
  s.hangUp = hangUp;
  KitControl& c = Control();
  if (c.BeforeExitHook) {
    s.hookRunning = true;
    s.time.KeyPressed(platform::MonotonicMs());
    std::function<void()> hook = c.BeforeExitHook;  // the door may reset the field inside it
    hook();
  }
  Finish();
}

}  // namespace veldc::kit
