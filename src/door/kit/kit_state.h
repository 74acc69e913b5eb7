#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/kit/colour.h"
#include "door/kit/descriptors.h"
#include "door/kit/drop_file.h"
#include "door/kit/key_decoder.h"
#include "door/kit/keyword_file.h"
#include "door/kit/kit.h"
#include "door/kit/line.h"
#include "door/kit/local_console.h"
#include "door/kit/log_file.h"
#include "door/kit/status_line.h"
#include "door/kit/time_keeper.h"
#include "door/kit/write_back_record.h"

// The kit's state for the one door of this program, and the services its operations
// share. Internal to the kit.

namespace veldc::kit {

enum class ExitReason { kCarrierLost, kTimeLimit, kInactivity, kSysopHangUp, kSysopReturn };

struct KitState {
  bool started = false;
  bool starting = false;
  bool exiting = false;  // KitExit has begun
  bool hookRunning = false;
  bool finished = false;  // past the leaving routine: nothing ends the door again
  bool ended = false;     // the program is ending
  bool inAtExit = false;  // the door returned from main without KitExit
  int errorlevel = 0;
  bool hangUp = false;
  unsigned reasonsLogged = 0;  // each ExitReason's log line is written once
  bool gaveUp = false;         // the leaving routine goes on without the caller

  KitConfig config;
  std::string configRead;  // the keyword file that was read
  bool debug = false;
  bool localMode = false;
  DropSource drop;
  WriteBackFields readBack;  // the caller's changeable fields as the drop file gave them
  std::string applyByHand;   // why every change is to be applied by hand; empty: none
  Descriptors descriptors;
  CallerLine line;
  LocalConsole console;
  bool consoleChosen = false;
  TimeKeeper time;
  int16_t shownMinutes = 0;  // MinutesLeft as the kit last set it
  int64_t lastInputSeen = 0;

  LogFile log;
  bool logOpen = false;
  std::vector<std::string> pendingDebug;
  std::vector<std::string> pendingLog;  // notes for the sysop from before the log opened

  Personality personality = Personality::kDefault;
  bool statusArea = false;
  int rows = 25;
  int columns = 80;
  std::string shownStatus;

  uint8_t attribute = 0x07;
  bool inChat = false;
  bool paging = false;
  bool pageAnswered = false;
};

// The state lives as long as the process: a kit call from a destructor that runs
// while the program ends still finds it.
KitState& State();

// Starts the kit unless it has started.
void EnsureStarted();

// Services the line, the signals, the sysop's keys and the limits; ends the door when
// one of them says so. Inside the leaving routine it does not end the door but gives
// up on the caller: false from then on, and input returns at once.
bool Service();
// Waits for the caller's next key (Enter as '\r'), servicing everything meanwhile;
// false when the leaving routine has given up on the caller.
bool WaitKey(uint8_t* key);
// Waits up to ms, servicing everything; returns early when a key is there.
void Pause(int ms);

// Sends the output waiting for the caller and the local console. Every wait of the
// kit, every child program and the end flush first, so nothing shows late.
void FlushOutput();
// Flushes the output, then reads the line, waiting up to ms for the first bytes.
void WaitOnLine(int ms);

// Door text (with colour descriptions) to the caller and the mirror.
void SendDoorText(std::string_view text);
// Text without colour descriptions (echoed keys).
void SendPlainText(std::string_view cp437);
// The caller's terminal kind.
Emulation CallerEmulation();

// Ends the door for one of the kit's own reasons, with its log text; inside the
// leaving routine, gives up on the caller instead (and returns).
void EndDoor(ExitReason reason);

// The end of a door that returned from main without KitExit (run at exit).
void LeaveWithoutKitExit();

// A line for the log file (or the local console when there is no log).
void WriteLogLine(std::string_view text);
// Something the sysop must know: on the local console (when there is one) and in the
// log, as soon as it is open.
void NoteForSysop(std::string_view text);
// Writes the lines that waited for the log to open.
void WritePendingLogLines();
// A diagnostics line, written only with VELDC_DEBUG=1.
void DebugLog(std::string_view text);
RetryNote DebugRetries();

// The status line of the local screen.
void SetUpStatusArea();
void UpdateStatusLine(bool force);
void TearDownStatusArea();

// Chat between the sysop and the caller on the local keyboard.
void RunChat();
void HandleSysopKey(uint8_t key);

}  // namespace veldc::kit
