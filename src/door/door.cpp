#include "door/door.h"

#include "door/command_line.h"
#include "door/display_files.h"
#include "door/door_directory.h"
#include "door/drop_warnings.h"
#include "door/leaving.h"
#include "door/log_name.h"
#include "door/main_menu.h"
#include "door/option_file.h"
#include "door/personality.h"
#include "door/redeem.h"
#include "door/redeem_recovery.h"
#include "door/screens.h"
#include "door/text_format.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "shared/caller_name.h"
#include "shared/setup_rebase.h"

namespace veldc::door {
namespace {

constexpr int kLocalNameLength = 30;
// Another door's recovery holds a caller's lock only for a moment; a door of the
// caller holds it for the whole call.
constexpr int kOwnLockAttempts = 20;
constexpr int kOwnLockPauseMs = 100;

// A full file comes with dosError 0, because Append gives up before it touches the file, so the
// status has to supply the words.
const char* AccountProblem(AccountStatus status, int dosError) {
  return status == AccountStatus::kFull ? "file full" : platform::DosErrorText(dosError);
}

}  // namespace

ExitRequest Door::Run(const std::vector<std::string>& args) {
  DoorIo& io = ctx_.io;
  kit::KitControl& control = ctx_.control;
  const std::string startDir = platform::CurrentDirectory();

  CommandLine commandLine = ParseCommandLine(args);
  control.ForceLocal = commandLine.local;
  if (commandLine.utf8) control.Utf8Line = true;
  DoorDirectory doorDir =
      ChooseDoorDirectory(commandLine.doorDir, platform::GetEnv("VELDC"), startDir);
  if (doorDir.fellBack) {
    io.LocalPrint("\n\r \xFE No Environment directory Nor command line directory found,");
    io.LocalPrint(Format("\n\r   use default directory %s \n\r", doorDir.path.c_str()));
  }
  control.DropPath = commandLine.dropPath ? *commandLine.dropPath : startDir;
  int cdError = platform::ChangeDirectory(doorDir.path);

  int setupError = shared::ReadSetupFile("VDCSETUP.CFG", &ctx_.setup);
  control.ShowBanner = false;
  control.ProgramName = Format("VELDCHIT %s", kDoorVersion);
  if (setupError != 0) {
    const std::string where = cdError != 0 ? doorDir.path : platform::CurrentDirectory();
    return WithoutSetup(Format("VDCSETUP.CFG in %s: %s", where.c_str(),
                               platform::DosErrorText(cdError != 0 ? cdError : setupError)));
  }
  // Paths saved inside another door directory (this one copied or moved) are taken
  // here, in the directory the door runs from.
  const shared::Rebase rebase =
      cdError == 0 ? shared::RebaseSetupPaths(ctx_.setup, platform::CurrentDirectory())
                   : shared::Rebase{};
  control.ConfigFileName = "VELDCHIT.CFG";
  if (cdError == 0) control.DoorDirectory = platform::CurrentDirectory();
  control.UsePersonalities = true;

  io.Start();
  if (control.ForceLocal) AskLocalName();
  io.SetPersonality(PersonalityFor(control.DropFileKind));

  control.LogPath = LogFileNameFor(ctx_.setup.LogFileName, control.NodeNumber);
  const StockFiles stock = StockFilesOf(ctx_);
  std::string logProblem = LogPathProblem(
      control.LogPath,
      {"VDCSETUP.CFG", control.ConfigFileName, DoorFile(ctx_, kAccountFileName),
       DoorFile(ctx_, kOptionFileName), stock.active10, stock.active25, stock.usedIds});
  std::string refusedLog;
  if (!logProblem.empty()) {
    // Log text must never land in a data file, nor wait on a directory at every line.
    refusedLog = Format("The log file %s of VDCSETUP.CFG is not used (%s); logging to %s",
                        control.LogPath.c_str(), logProblem.c_str(),
                        LogFileNameFor("", control.NodeNumber).c_str());
    io.LocalPrint("\n\r \xFE " + refusedLog + "\n\r");
    control.LogPath = LogFileNameFor("", control.NodeNumber);
  }
  control.UseLog = true;
  io.OpenLog();  // the kit tells the sysop when it cannot
  if (!refusedLog.empty()) io.Log(refusedLog);
  if (ctx_.setup.AllowRefund == 1 && ctx_.setup.RefundSurcharge < 0) {
    // The cheque would be larger than the balance.
    io.Log(Format("The refund surcharge in VDCSETUP.CFG is negative ($%ld); no refund is offered",
                  static_cast<long>(ctx_.setup.RefundSurcharge)));
    ctx_.setup.AllowRefund = 0;
  }
  if (rebase.moved)
    io.Log(Format("VDCSETUP.CFG was saved in %s; its paths there are taken in %s",
                  rebase.from.c_str(), rebase.to.c_str()));
  WarnOfDropFileNames(ctx_);
  if (!shared::IsKnownMessageBaseType(ctx_.setup.MessageBaseType))
    return WithUnknownMessageBase(ctx_.setup.MessageBaseType);
  control.BeforeExitHook = [this] { Leave(); };
  // The caller's lock first, then what killed doors left (under it, nothing else moves
  // this caller's account), and only then the account is read.
  int lockError = ctx_.callerLocks.Open(ctx_.opener, DoorFile(ctx_, kCallerLockFileName));
  io.Flush();  // taking the lock may wait for another node
  if (lockError != 0)
    io.Log(Format("%s: %s", std::string(kCallerLockFileName).c_str(),
                  platform::DosErrorText(lockError)));
  else if (!ctx_.callerLocks.TakeOwn(control.CallerName, kOwnLockAttempts, kOwnLockPauseMs))
    return AlreadyInTheDoor();
  RecoverInterruptedRedemptions(ctx_);

  if (HasIntroScreen(ctx_.filesDir)) {
    io.ClearScreen();
    io.SendFile(DoorFile(ctx_, "VELDCHIT"));
    PressEnterCentred(io);
  }

  int dosError = 0;
  std::vector<std::string> refused;
  ctx_.options = LoadOptions(ctx_.opener, DoorFile(ctx_, kOptionFileName), &dosError, &refused);
  for (const std::string& description : refused)
    io.Log(Format("Access option \"%s\" in %s has a negative cost and is not offered",
                  description.c_str(), std::string(kOptionFileName).c_str()));
  if (ctx_.options.empty()) {
    io.Log(Format("No access upgrade option in %s (%s)", std::string(kOptionFileName).c_str(),
                  dosError != 0 ? platform::DosErrorText(dosError) : "no used slot"));
    io.Print(
        "\n\r \xFE `bright read`WARNING: `bright white` No Access Upgrade Option found, please "
        "notify sysop!");
    PressEnter(io);
    return {kErrorlevelNoOption, false};
  }

  if (shared::IsBlankCallerName(control.CallerName)) {
    // Every nameless caller would share one account.
    io.Log("The drop file names no caller; no account can be kept without a name");
    io.Print(
        "\n\r \xFE `bright red`WARNING: `bright white` The BBS gave no name for you, please "
        "notify sysop!");
    PressEnter(io);
    return {kErrorlevelNoAccount, false};
  }
  AccountStatus status = FindOrCreateAccount(ctx_.opener, DoorFile(ctx_, kAccountFileName),
                                             control.CallerName, &ctx_.account, &dosError);
  if (status != AccountStatus::kFound && status != AccountStatus::kAdded) {
    io.Log(Format("Unable to find or add the account of %s in %s (%s)", control.CallerName.c_str(),
                  std::string(kAccountFileName).c_str(), AccountProblem(status, dosError)));
    io.Print("Unable to access user file. File may be locked or full.\n\r");
    PressEnter(io);
    return {kErrorlevelNoAccount, false};
  }
  ctx_.accountLoaded = true;
  io.Log(Format("%s Entered the door with $%ld.00 in account", control.CallerName.c_str(),
                static_cast<long>(ctx_.account.record.balance)));

  // Without the title screen nothing happens before the first menu: the same answer
  // holds for it.
  const bool customMenu = HasCustomMenu(ctx_.filesDir);
  if (customMenu) TitleScreen(io);
  MenuAction action = RunMainMenu(ctx_, customMenu ? std::nullopt : std::optional<bool>(false));
  return {0, action == MenuAction::kLogoff};
}

void Door::Leave() {
  LeaveDoor(ctx_);
}

ExitRequest Door::AlreadyInTheDoor() {
  // The other door holds the account in memory and writes it back: this one must
  // change nothing, not even the caller's account at its end.
  ctx_.control.BeforeExitHook = nullptr;
  ctx_.io.Log(Format("%s is already in the door on another node; returning to the BBS",
                     ctx_.control.CallerName.c_str()));
  ctx_.io.Print("\n\r `bright red`You are already in this door on another node`bright white`\n\r");
  PressEnter(ctx_.io);
  return {0, false};
}

// Run returns through here before its own io.Start and before the exit hook is set, so the kit and
// the log are started here. The detailed reason goes to the log and LocalPrint, while the text
// sent through Print just asks the caller to notify the sysop.
ExitRequest Door::WithoutSetup(const std::string& reason) {
  DoorIo& io = ctx_.io;
  kit::KitControl& control = ctx_.control;
  // Without the setup record the log gets its default name, so the sysop finds the
  // reason in VELDF<node>.LOG.
  io.Start();
  control.LogPath = LogFileNameFor("", control.NodeNumber);
  control.UseLog = true;
  io.OpenLog();
  io.Log("No Configuraton File found, terminate program");
  io.Log(reason);
  io.LocalPrint(Format("\n\r \xFE %s\n\r", reason.c_str()));
  io.ClearScreen();
  io.Print("\n\r`bright red`WARNING: `bright white`NO SETUP found, please notify sysop");
  io.Print("\n\r\n\rReturn to Main Board");
  PressEnter(io);
  return {kErrorlevelNoSetup, false};
}

ExitRequest Door::WithUnknownMessageBase(uint16_t type) {
  DoorIo& io = ctx_.io;
  // Every notice and refund request would go to a guessed kind of base; before anything
  // is bought the sysop has to choose the base again.
  const std::string reason = Format(
      "VDCSETUP.CFG names message base type %u, which is none of Hudson (1), JAM (2), "
      "Squish (4), EzyCom (8) and Fido *.MSG (16); choose the message base in VDCSETUP",
      static_cast<unsigned>(type));
  io.Log(reason);
  io.LocalPrint(Format("\n\r \xFE %s\n\r", reason.c_str()));
  io.ClearScreen();
  io.Print(
      "\n\r`bright red`WARNING: `bright white`The door's setup is damaged, please notify sysop");
  io.Print("\n\r\n\rReturn to Main Board");
  PressEnter(io);
  return {kErrorlevelNoSetup, false};
}

void Door::AskLocalName() {
  DoorIo& io = ctx_.io;
  io.ClearScreen();
  io.LocalPrint("\n\r \xFE Running Local Mode...\n\r");
  std::string name;
  while (name.find_first_not_of(' ') == std::string::npos) {
    io.LocalPrint("\n\r   Please Enter Your Name > ");
    name = io.InputLine(kLocalNameLength, ' ', 254);
  }
  ctx_.control.CallerName = shared::CallerName(name.substr(0, kLocalNameLength));
}

}  // namespace veldc::door
