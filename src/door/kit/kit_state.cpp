#include "door/kit/kit_state.h"

#include <cstdio>

#include "door/kit/output_encoding.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace veldc::kit {

KitState& State() {
  static KitState* state = new KitState;  // never freed, see the header
  return *state;
}

KitControl& Control() {
  static KitControl* control = new KitControl;
  return *control;
}

void EnsureStarted() {
  KitState& s = State();
  // With starting set, a kit call made during start-up passes through instead of entering KitStart
  // again.
  if (!s.started && !s.starting) KitStart();
}

Emulation CallerEmulation() {
  const KitControl& c = Control();
  if (c.AvatarCapable) return Emulation::kAvatar;
  if (c.AnsiCapable) return Emulation::kAnsi;
  return Emulation::kAscii;
}

namespace {

// In local mode the console is the caller's line, so a mirror there would show the same text
// twice.
bool Mirrors(const KitState& s) {
  return s.console.IsTerminal() && !s.console.IsLine();
}

}  // namespace

void SendDoorText(std::string_view text) {
  KitState& s = State();
  // A line that fails here is noticed at the next wait: what the door does between two
  // waits (mark an ID used, then credit it) is never cut in half.
  s.line.Write(EncodeDoorText(text, {CallerEmulation(), s.line.Utf8()}, &s.attribute));
  if (Mirrors(s)) {
    // A separate attribute, so that s.attribute goes on following what the caller was sent.
    uint8_t attribute = 0;
    s.console.Raw(EncodeDoorText(text, {Emulation::kAnsi, s.console.Utf8()}, &attribute));
  }
}

void SendPlainText(std::string_view cp437) {
  KitState& s = State();
  std::string bytes;
  AppendText(cp437, {CallerEmulation(), s.line.Utf8()}, &bytes);
  s.line.Write(bytes);
  if (Mirrors(s)) {
    std::string local;
    AppendText(cp437, {Emulation::kAnsi, s.console.Utf8()}, &local);
    s.console.Raw(local);
  }
}

void FlushOutput() {
  KitState& s = State();
  s.line.Flush();
  s.console.Flush();
}

void WaitOnLine(int ms) {
  FlushOutput();
  State().line.Poll(ms);
}

bool Service() {
  KitState& s = State();
  if (s.finished) return true;
  if (s.gaveUp) return false;
  // MarkGone makes Broken true, so a signal that stays pending is logged and acted on once. Gone
  // is then true as well, and the next step ends the call.
  if (int sig = platform::PendingEndSignal(); sig != 0 && !s.line.Broken()) {
    DebugLog(std::string("Signal ") + platform::SignalName(sig) + " ends the call");
    s.line.MarkGone();
  }
  // EndDoor comes back only inside the leaving routine, having given up on the caller; hence the
  // gaveUp tests from here on.
  if (s.line.Gone()) EndDoor(ExitReason::kCarrierLost);

  int64_t now = platform::MonotonicMs();
  if (s.line.LastInputMs() > s.lastInputSeen) {
    s.lastInputSeen = s.line.LastInputMs();
    s.time.KeyPressed(s.lastInputSeen);
  }
  KitControl& c = Control();
  // A difference means the door itself changed MinutesLeft. It must reach the time keeper before
  // the limit is tested and before the countdown below overwrites it: with 30 shown and 45 set by
  // the door, the keeper is told 45.
  if (c.MinutesLeft != s.shownMinutes) s.time.SetMinutesLeft(now, c.MinutesLeft);
  // The leaving routine gets its dialogue even when the time ran out.
  if (!s.gaveUp && !s.hookRunning && s.time.TimeUp(now)) EndDoor(ExitReason::kTimeLimit);
  if (!s.gaveUp && s.time.Inactive(now)) EndDoor(ExitReason::kInactivity);
  int minutes = s.time.MinutesLeft(now);
  if (minutes != s.shownMinutes) {
    // Both are set together, or the next call would take the kit's own countdown for a change made
    // by the door.
    c.MinutesLeft = s.shownMinutes = static_cast<int16_t>(minutes);
    UpdateStatusLine(false);
  }
  while (!s.gaveUp && s.line.HasSysopKey()) HandleSysopKey(s.line.PopSysopKey());
  return !s.gaveUp;
}

bool WaitKey(uint8_t* key) {
  KitState& s = State();
  for (;;) {
    if (!Service()) return false;
    if (s.line.HasKey()) {
      *key = s.line.PopKey().code;
      return true;
    }
    // Waits in slices of 100 ms, so that signals and limits are looked at again while the caller
    // types nothing.
    WaitOnLine(100);
  }
}

void Pause(int ms) {
  KitState& s = State();
  // A fixed end time, so time spent in Service counts too. Without input, Pause(250) waits about
  // 100, 100 and 50 ms. A key that ends the pause stays queued for WaitKey.
  int64_t until = platform::MonotonicMs() + ms;
  for (;;) {
    if (!Service()) return;
    int64_t left = until - platform::MonotonicMs();
    if (left <= 0 || s.line.HasKey() || (s.paging && s.pageAnswered)) return;
    WaitOnLine(static_cast<int>(std::min<int64_t>(left, 100)));
  }
}

void WriteLogLine(std::string_view text) {
  KitState& s = State();
  std::string line = LogLine(platform::Now(), text);
  if (s.logOpen) {
    int rc = s.log.Append(line, DebugRetries());
    if (rc == 0) return;
    s.console.Show("Cannot write the log file " + s.log.Path() + "\n");
  }
  // Reached without a log and also after a failed append, so the line still goes to the console.
  s.console.Show(line);
}

void NoteForSysop(std::string_view text) {
  KitState& s = State();
  s.console.Show("\n\r \xFE " + std::string(text) + "\n\r");
  if (s.logOpen)
    s.log.Append(LogLine(platform::Now(), text), DebugRetries());
  else
    s.pendingLog.push_back(LogLine(platform::Now(), text));
}

void WritePendingLogLines() {
  KitState& s = State();
  for (const std::string& line : s.pendingLog) s.log.Append(line, nullptr);
  for (const std::string& line : s.pendingDebug) s.log.Append(line, nullptr);
  s.pendingLog.clear();
  s.pendingDebug.clear();
}

void DebugLog(std::string_view text) {
  KitState& s = State();
  if (!s.debug) return;
  std::string line = LogLine(platform::Now(), text);
  // No retry note here: one from DebugRetries would call DebugLog again in the middle of this
  // append.
  if (s.logOpen)
    s.log.Append(line, nullptr);
  else
    s.pendingDebug.push_back(line);
}

RetryNote DebugRetries() {
  if (!State().debug) return nullptr;
  return [](const std::string& what) { DebugLog(what); };
}

// --- status line ---------------------------------------------------------------

void SetUpStatusArea() {
  KitState& s = State();
  if (!Control().UsePersonalities || !s.console.IsTerminal() || s.statusArea) return;
  int rows = 0, columns = 0;
  if (platform::TerminalSize(s.console.Fd(), &rows, &columns)) {
    s.rows = rows;
    s.columns = columns;
  }
  if (s.rows < 3 || s.columns < 20) return;
  // The caller's part of the screen ends above the status line.
  s.console.Raw("\x1b[1;" + std::to_string(s.rows - 1) + "r\x1b[H");
  // Set before the drawing, as UpdateStatusLine does nothing without it.
  s.statusArea = true;
  UpdateStatusLine(true);
}

void UpdateStatusLine(bool force) {
  KitState& s = State();
  if (!s.statusArea) return;
  StatusText status = FormatStatusLine(s.personality, Control(), s.columns - 1);
  // The attribute is part of the comparison, so a change of colour alone is drawn too.
  std::string shown = status.text + static_cast<char>(status.attribute);
  if (!force && shown == s.shownStatus) return;
  s.shownStatus = shown;
  // ESC 7 and ESC 8 save and restore the cursor around the drawing, so other output continues
  // where it was. The literals are split because a hex escape would swallow the digit after it.
  std::string bytes =
      "\x1b"
      "7\x1b[" +
      std::to_string(s.rows) + ";1H" + ColourSequence(Emulation::kAnsi, status.attribute);
  AppendText(status.text, {Emulation::kAnsi, s.console.Utf8()}, &bytes);
  bytes +=
      "\x1b"
      "8";
  s.console.Raw(bytes);
}

void TearDownStatusArea() {
  KitState& s = State();
  if (!s.statusArea) return;
  s.statusArea = false;
  // Lifts the scroll region, then resets the colours before erasing the row, so that it is not
  // cleared in the status line's colour.
  s.console.Raw("\x1b[r\x1b[" + std::to_string(s.rows) + ";1H\x1b[0m\x1b[2K");
}

}  // namespace veldc::kit
