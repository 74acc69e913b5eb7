#include <cctype>
#include <cstdlib>

#include "door/kit/kit_state.h"
#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace veldc::kit {
namespace {

constexpr int kLocalMinutes = 60;

// Dashes and underscores are dropped and letters raised before comparing, so utf-8, UTF_8 and utf8
// all equal "UTF8". `value` must therefore be given in that form. An unset variable is false.
bool EnvironmentSays(std::string_view name, std::string_view value) {
  auto v = platform::GetEnv(name);
  if (!v) return false;
  std::string clean;
  for (char ch : *v)
    if (ch != '-' && ch != '_')
      clean.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  return clean == value;
}

void ReadConfig(KitState& s) {
  KitControl& c = Control();
  if (c.ConfigFileName.empty() || s.configRead == c.ConfigFileName) return;
  s.configRead = c.ConfigFileName;
  KitConfig config;
  int rc = ReadKeywordFile(c.ConfigFileName, &config);
  if (rc != 0) {
    NoteForSysop("Cannot read the kit's configuration file " + c.ConfigFileName + " (" +
                 platform::DosErrorText(rc) + "); using its defaults.");
    return;
  }
  s.config = config;
  if (!config.systemName.empty()) c.SystemName = config.systemName;
  if (!config.sysopName.empty()) c.SysopName = config.sysopName;
  DebugLog("Keyword file " + c.ConfigFileName + " read");
  if (!c.DoorDirectory.empty()) {
    if (!config.doorDir.empty())
      DebugLog("DoorDir " + config.doorDir + " of " + c.ConfigFileName +
               " not followed; the door runs in " + c.DoorDirectory);
  } else if (!config.doorDir.empty() && platform::ChangeDirectory(config.doorDir) != 0) {
    NoteForSysop("The door directory " + config.doorDir + " of " + c.ConfigFileName +
                 " does not exist.");
  }
}

// The drop directory as an absolute host path, so that DoorDir cannot move it.
std::string DropDirectory() {
  const std::string& dir = Control().DropPath;
  if (dir.empty()) return platform::CurrentDirectory();
  return platform::AbsoluteHostPath(dir);
}

// Opens the caller's line; returns the reason when the connection the drop file names
// can never carry the call, or "" when the line is usable.
std::string OpenLine(KitState& s) {
  KitControl& c = Control();
  bool opened = false;
  std::string unusable;
  if (s.drop.hasLine && (s.drop.line.commType == 1 || s.drop.line.commType == 2)) {
    int fd = s.drop.line.handle;
    platform::DescriptorKind kind = s.descriptors.KindOf(fd);
    const std::string note = platform::LineNote(fd);
    if (kind != platform::DescriptorKind::kClosed && !platform::ReadsAndWrites(fd)) {
      unusable = "DOOR32.SYS names connection " + std::to_string(fd) +
                 (note.empty() ? ", which cannot be both read and written; the door cannot hear "
                                 "the caller"
                               : ": " + note);
    } else if (kind == platform::DescriptorKind::kClosed) {
      NoteForSysop("DOOR32.SYS names connection " + std::to_string(fd) +
                   ", which is not open; using standard input and output.");
    } else {
      bool socket = s.drop.line.commType == 2 && kind == platform::DescriptorKind::kSocket;
      s.line.Open(fd, fd, socket ? LineKind::kSocket : LineKind::kSerial,
                  kind == platform::DescriptorKind::kSocket);
      platform::KeepFromChildren(fd);
      if (kind == platform::DescriptorKind::kTerminal) platform::EnterRawMode(fd);
      DebugLog("Line: " + std::string(socket ? "telnet socket " : "descriptor ") +
               std::to_string(fd) + (note.empty() ? "" : " (" + note + ")"));
      opened = true;
    }
  }
  if (!opened) {
    bool terminal = s.descriptors.KindOf(0) == platform::DescriptorKind::kTerminal;
    s.line.Open(0, 1, terminal ? LineKind::kTerminal : LineKind::kStandard,
                s.descriptors.KindOf(1) == platform::DescriptorKind::kSocket);
    if (terminal) platform::EnterRawMode(0);
    DebugLog(terminal ? "Line: terminal on standard input/output (raw mode)"
                      : "Line: standard input/output");
  }
  bool utf8 = c.Utf8Line || EnvironmentSays("VELDC_CHARSET", "UTF8") ||
              (s.localMode && s.line.Kind() == LineKind::kTerminal && LocalTerminalSpeaksUtf8());
  s.line.SetUtf8(utf8);
  s.line.SetAltKeys(s.localMode);
  s.console.Choose(s.localMode, s.line, s.descriptors);
  if (s.console.IsLine()) s.console.SetUtf8(utf8);
  s.consoleChosen = true;
  if (utf8) DebugLog("Character set: UTF-8");
  return unusable;
}

// The log file the kit writes before the door has named one.
std::string DefaultLogName() {
  // Takes the first word of the program name: "Chess 2" gives Chess.LOG. An empty word or one over
  // 8 characters, such as "Tournament", gives DOOR.LOG.
  const std::string& program = Control().ProgramName;
  std::string word = program.substr(0, program.find(' '));
  if (word.empty() || word.size() > 8) return "DOOR.LOG";
  return word + ".LOG";
}

[[noreturn]] void EndAtStart(KitState& s, const std::string& error, int errorlevel) {
  KitControl& c = Control();
  s.started = true;
  s.starting = false;
  // Straight to the line: a line that fails here must not turn this end into another.
  s.line.Write("\r\n" + error + "\r\n");
  if (!s.console.IsLine()) s.console.Show("\n\r \xFE " + error + "\n\r");
  s.log.Name(c.LogPath.empty() ? DefaultLogName() : c.LogPath);
  if (s.log.Append(LogHeader(platform::Now(), c.ProgramName), DebugRetries()) == 0) {
    s.logOpen = true;
    WritePendingLogLines();
  }
  WriteLogLine(error);
  KitExit(errorlevel, false);
}

const char* EmulationName(Emulation e) {
  switch (e) {
    case Emulation::kAnsi:
      return "ANSI";
    case Emulation::kAvatar:
      return "AVATAR";
    case Emulation::kAscii:
      break;
  }
  return "ASCII";
}

}  // namespace

void KitStart() {
  KitState& s = State();
  KitControl& c = Control();
  if (s.started) {
    // Named only after an earlier operation started the kit: its limits apply from now.
    std::string before = s.configRead;
    ReadConfig(s);
    if (s.configRead != before) {
      int64_t now = platform::MonotonicMs();
      s.time.SetInactivityLimit(s.config.inactivityTimeout);
      s.time.Cap(now, s.config.maximumDoorTime);
      c.MinutesLeft = s.shownMinutes = static_cast<int16_t>(s.time.MinutesLeft(now));
    }
    return;
  }
  if (s.starting) return;
  s.starting = true;
  platform::CatchEndSignals();
  s.debug = EnvironmentSays("VELDC_DEBUG", "1");
  if (!s.consoleChosen) s.console.Choose(c.ForceLocal, s.line, s.descriptors);

  std::string dropDir = DropDirectory();
  ReadConfig(s);
  if (c.BbsName.empty()) c.BbsName = c.SystemName;

  std::string error;
  if (c.ForceLocal) {
    s.localMode = true;
    c.Baud = 0;
    c.AnsiCapable = true;
    c.MinutesLeft = kLocalMinutes;
    c.DropFileKind = DropFileKind::kLocal;
    s.drop = DropSource{};
    OpenLine(s);
  } else if (ReadDropFile(dropDir, &c, &s.drop, &error, DebugRetries())) {
    c.DropFileKind = s.drop.kind;
    c.DropFile = platform::AbsoluteHostPath(s.drop.path);
    if (c.BbsName.empty()) c.BbsName = c.SystemName;
    s.localMode = c.Baud == 0;
    DebugLog("Drop file " + s.drop.path + " read: " + DropFileKindName(s.drop.kind));
    std::string unusable = OpenLine(s);
    if (!unusable.empty()) EndAtStart(s, unusable, kNoLineErrorlevel);
  } else {
    s.localMode = false;
    OpenLine(s);
    EndAtStart(s, error, kNoDropFileErrorlevel);
  }
  s.readBack = WriteBackFieldsOf(c);
  DebugLog(std::string("Terminal emulation: ") + EmulationName(CallerEmulation()) +
           (c.RipCapable ? " (RIP)" : "") + (s.localMode ? ", local caller" : ", remote caller"));

  int64_t now = platform::MonotonicMs();
  s.time.Start(now, c.MinutesLeft, s.config.maximumDoorTime, s.config.inactivityTimeout);
  c.MinutesLeft = s.shownMinutes = static_cast<int16_t>(s.time.MinutesLeft(now));
  std::atexit(LeaveWithoutKitExit);
  s.started = true;
  s.starting = false;

  SetUpStatusArea();
  if (c.ShowBanner && !c.ProgramName.empty()) SendDoorText("\n\r" + c.ProgramName + "\n\r");
}

}  // namespace veldc::kit
