#include "door/kit/kit_state.h"
#include "platform/clock.h"
#include "platform/dos_error.h"

namespace veldc::kit {

bool KitOpenLog() {
  EnsureStarted();
  KitState& s = State();
  KitControl& c = Control();
  if (!c.UseLog || c.LogPath.empty()) return false;
  s.log.Name(c.LogPath);
  platform::LocalTime now = platform::Now();
  int rc =
      s.log.Append(LogHeader(now, c.ProgramName) + LogLine(now, c.CallerName + " entering door"),
                   DebugRetries());
  if (rc != 0) {
    s.logOpen = false;
    s.console.Show("\n\r \xFE Cannot write the log file " + s.log.Path() + " (" +
                   platform::DosErrorText(rc) + ")\n\r");
    return false;
  }
  s.logOpen = true;
  WritePendingLogLines();
  return true;
}

void KitLog(std::string_view text) {
  EnsureStarted();
  KitState& s = State();
  if (!s.logOpen && Control().UseLog) KitOpenLog();
  WriteLogLine(text);
}

void KitDebugLog(std::string_view text) {
  EnsureStarted();
  DebugLog(text);
}

}  // namespace veldc::kit
