#pragma once

// The door kit: the caller's line, the BBS's drop file, colours, input, display
// files, the log, time limits and child programs. A door fills the settings of
// Control() and calls the operations below; the first operation called starts the
// kit. Any operation that waits can end the door (carrier loss, time limit,
// inactivity, the sysop's keys) through KitExit, which never returns.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldc::kit {

// The kind of drop file the kit read at KitStart.
enum class DropFileKind : uint8_t {
  kLocal = 0,       // ForceLocal: no drop file
  kDorinfo,         // DORINFO1.DEF or DORINFOn.DEF alone
  kExitInfoS,       // with EXITINFO.BBS of 452 to 476 bytes
  kExitInfoQ,       // with EXITINFO.BBS of 477 to 1492 bytes
  kExitInfoR1,      // with EXITINFO.BBS of 1493 to 2362 bytes
  kExitInfoR2,      // with EXITINFO.BBS of 2363 bytes or more
  kDoorSysShort,    // DOOR.SYS of 19 to 51 lines
  kDoorSysLong,     // DOOR.SYS of 52 lines
  kDoorSysWildcat,  // DOOR.SYS with further non-empty lines
  kChainTxt,
  kSfDoors,
  kCallInfo,
  kDoor32,
};

struct KitControl {
  // Set by the door before the kit starts.
  std::string DropPath;        // directory of the drop file
  bool ForceLocal = false;     // run without a drop file (Baud 0, ANSI, 60 minutes)
  std::string ProgramName;     // written into the log header
  std::string ConfigFileName;  // the kit's keyword file; empty: none
  // The directory the door chose and made current; when set, the keyword file's
  // DoorDir does not move the program elsewhere.
  std::string DoorDirectory;
  std::string LogPath;            // the log file
  bool UseLog = false;            // KitOpenLog and KitLog write the log file
  bool UsePersonalities = false;  // the local status line is shown
  bool ShowBanner = true;         // the kit's own start-up banner
  bool Utf8Line = false;          // the caller's line speaks UTF-8 (also VELDC_CHARSET=UTF-8)
  std::function<void()> BeforeExitHook;  // runs once, whatever ends the door

  // The caller and the call, filled from the drop file at KitStart.
  std::string CallerName;
  std::string CallerLocation;
  std::string CallerHandle;
  std::string DataPhone;
  std::string VoicePhone;
  std::string FirstCallDate;  // "MM-DD-YY" or empty
  std::string BirthDate;      // "MM-DD-YY" or empty
  std::string BbsName;
  uint32_t Baud = 0;  // 0: the caller is local
  bool AnsiCapable = false;
  bool AvatarCapable = false;
  bool RipCapable = false;
  int16_t MinutesLeft = 0;  // kept current by the kit
  uint16_t SecurityLevel = 0;
  std::array<uint8_t, 4> CallerFlags{};  // flag sets A to D; bit 0 is flag 1
  int32_t NetmailCredit = 0;
  uint16_t CallerGroup = 0;      // unsigned: groups above 32767 exist
  std::string SubscriptionDate;  // "MM-DD-YY" or empty
  // The caller's record number in the BBS, in decimal, where the drop file carries one.
  std::string UserNumber;
  // The host path of the drop file that was read (EXITINFO.BBS for its kinds), as it
  // was when the kit read it; empty in local mode.
  std::string DropFile;
  ::veldc::kit::DropFileKind DropFileKind = ::veldc::kit::DropFileKind::kLocal;
  uint16_t NodeNumber = 1;
  uint8_t PagingSwitch = 2;  // 0 off, 1 on, 2 by the paging hours

  // From the keyword file (ConfigFileName), for the door's and the kit's use.
  std::string SystemName;
  std::string SysopName;
};

// The one control record of this program.
KitControl& Control();

// Reads the keyword file and the drop file, fills Control(), opens the line and the
// local screen. A second call does nothing. Without a readable drop file it reports,
// logs and ends the program with kNoDropFileErrorlevel.
void KitStart();
constexpr int kNoDropFileErrorlevel = 110;
// The drop file names a connection that cannot be both read and written: the door could
// never hear the caller, so it ends at once as it does without a drop file.
constexpr int kNoLineErrorlevel = kNoDropFileErrorlevel;

// Errorlevels of the ends the kit decides itself (each logged with its own text).
constexpr int kCarrierLostErrorlevel = 111;  // end of input, broken line, SIGHUP or SIGTERM
constexpr int kTimeLimitErrorlevel = 112;    // the caller's time in the door is used up
constexpr int kInactivityErrorlevel = 113;   // no key within InactivityTimeout (hangs up)
constexpr int kSysopHangUpErrorlevel = 114;  // the sysop's Alt-H (hangs up)
constexpr int kSysopReturnErrorlevel = 115;  // the sysop's Alt-R

// Output to the caller and the local screen; "`colour words`" change the colour.
void KitPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KitClearScreen();
// Text-mode attribute: low nibble foreground, high nibble background (bit 7 blink).
void KitSetColour(uint8_t attribute);
// Text on the local console only; the caller never sees it.
void KitLocalPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits for one of the keys (compared ignoring case) and returns it as written in
// `allowed`; with "\n\r" in `allowed` ENTER is one of them.
char KitGetAnswer(std::string_view allowed);
// Echoing line input of at most maxLength characters between lowest and highest.
std::string KitInputLine(int maxLength, unsigned char lowest, unsigned char highest);
// Discards typed-ahead keys.
void KitClearKeyboard();

// Shows a display file: without an extension the first of .RIP, .AVT, .ANS, .ASC the
// caller's terminal can show; with one exactly that file. False when none was shown.
bool KitSendFile(std::string_view name);

// Opens LogPath (appending) and writes the header and "<name> entering door".
bool KitOpenLog();
// One time-stamped line in the log.
void KitLog(std::string_view text);
// A log line only for diagnostics (VELDC_DEBUG=1); nothing otherwise.
void KitDebugLog(std::string_view text);

// Status-line style: "RemoteAccess", "PCBoard", "Wildcat" or "Default".
void KitSetPersonality(std::string_view name);
// The caller pages the sysop.
void KitPage();
// Services the line, the sysop's keys and the time limits while the door waits.
void KitYield();
// Sends the output that waits for the caller and the local console now. The kit does
// so itself whenever it waits for the caller, pauses, runs a program or ends; a door
// calls it before it waits on something else (a pause of its own).
void KitFlush();

// Writes the caller's changed data back into the drop file now, as the end of the
// door does (which writes again only what changed after this); true when the file
// holds it (or there is nothing to write back into), else *problem says why. A door
// calls it as soon as a change is paid for, so that a door killed afterwards still
// leaves it to the BBS.
bool KitWriteBack(std::string* problem);

struct CommandResult {
  bool started = false;   // the program could be started
  int exitStatus = -1;    // its exit status when it ran to its end
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // it ran past its time limit and was ended
  std::string output;     // what it wrote (CP437), shown on the local console after it
};
struct ProgramOptions {
  // Variables set in the program's environment; a name without a value is removed.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // 0: the kit waits as long as the program runs. Otherwise the program (with what
  // it started) is ended once this many milliseconds have passed.
  int timeLimitMs = 0;
};
// Runs a program with this argument vector (no shell); its output goes to the local
// console, never to the caller.
CommandResult KitRunProgram(const std::vector<std::string>& argv,
                            const ProgramOptions& options = {});
// The same for a command line split into words at blanks.
CommandResult KitRunCommand(std::string_view commandLine);

// Records that the changes the door makes to the caller's data do not reach the BBS by
// themselves (`reason` says why, such as a failed program that was to apply them): the
// write-back record at the end then lists every changed field to be applied by hand.
void KitApplyByHand(std::string_view reason);

// Runs BeforeExitHook (once), writes the changed caller data back into the drop file,
// logs "Exiting door with errorlevel %d", drops a remote line when hangUp is set and
// ends the program with the errorlevel. Inside BeforeExitHook nothing ends the door:
// once the caller has gone (or is idle, or the sysop ends the call) input returns at
// once, KitGetAnswer with the first allowed key and KitInputLine with what was typed,
// so that the routine can still save what it must. A failed write never ends the door
// by itself; the next wait does.
[[noreturn]] void KitExit(int errorlevel, bool hangUp);

}  // namespace veldc::kit
