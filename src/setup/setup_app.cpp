#include "setup/setup_app.h"

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "setup/leaving.h"
#include "setup/menu_bar.h"
#include "setup/new_setup.h"
#include "setup/setup_directory.h"
#include "setup/setup_session.h"
#include "setup/title_screen.h"
#include "setup/ui/ui.h"
#include "shared/environment_detect.h"
#include "shared/setup_rebase.h"

namespace veldc::setup {
namespace {

void Fail(SetupSession& s, const std::string& what, int code) {
  s.messages.push_back("vdcsetup: " + what + " " + s.SetupFilePath() + ": " +
                       OpenFailureReason(s.SetupFilePath(), code));
  s.exitCode = 1;
}

// A long setup directory makes paths of the new record longer than their slots hold;
// the record keeps what fits, and the sysop is told where to put it right.
void WarnOfCutPaths(SetupSession& s) {
  const shared::SetupRecord& r = s.record;
  for (const std::string* path :
       {&r.JamBasePath, &r.DoorDir, &r.LogFileName, &r.Active10Path, &r.Active25Path}) {
    if (path->size() < shared::SetupRecord::kPathSlot) continue;
    ShowFailure(s.screen, "Too long a directory: paths cut to 41 characters; see System / Paths",
                s.directory);
    return;
  }
}

// The "No Setup Found" box while the new record is written. False when the file could
// not be made; nothing is left behind then.
bool CreateSetup(SetupSession& s, bool exists) {
  console::Screen& screen = s.screen;
  ui::SavedRegion saved(screen, 1, 1, 80, 22);
  ui::DrawWindow(screen, ui::kDoubleFrame, 30, 8, 51, 13, 1, console::kLightCyan, console::kBlue);
  ui::PutTextAt(screen, 34, 10, console::kLightCyan, console::kBlue, "No Setup Found");
  ui::PutTextAt(screen, 32, 11, console::kLightCyan, console::kBlue, "Creating New Setup");
  screen.Refresh();
  const std::string path = s.SetupFilePath();
  if (!exists) {
    if (int rc = s.file.Create(path); rc != 0) {
      Fail(s, "cannot create", rc);
      return false;
    }
  }
  s.record = NewSetup(s.directory, ReadMailerSetup());
  if (int rc = s.file.Save(s.record); rc != 0) {
    s.file.Close();
    if (!exists) platform::RemoveFile(path);
    Fail(s, "cannot write", rc);
    return false;
  }
  s.pause(500);
  WarnOfCutPaths(s);
  return true;
}

}  // namespace

SetupOutcome RunSetup(console::Screen& screen, const SetupOptions& options) {
  SetupSession s(screen);
  s.pause = options.pause ? options.pause : [](int ms) { platform::SleepMs(ms); };
  s.startX = screen.CursorX();
  s.startY = screen.CursorY();
  s.startScreen.resize(console::Screen::RegionBytes(1, 1, 80, 25));
  screen.SaveRegion(1, 1, 80, 25, s.startScreen.data());
  ui::SetCursor(screen, false);
  shared::ReleaseTimeSlice(shared::DetectEnvironment());
  s.directory = FindSetupDirectory();

  // Opened before anything is drawn: a file that can neither be opened nor created
  // ends the program with its path and the reason, and nothing is touched.
  int rc = s.file.Open(s.SetupFilePath());
  if (rc != 0 && rc != platform::kDosFileNotFound) {
    Fail(s, "cannot open", rc);
    return {s.exitCode, s.messages};
  }
  DrawTitleScreen(screen);
  // An empty file is a creation that was stopped before the record was written.
  if (rc != 0 || s.file.IsEmpty()) {
    if (!CreateSetup(s, rc == 0)) {
      screen.RestoreRegion(1, 1, 80, 25, s.startScreen.data());
      return {s.exitCode, s.messages};
    }
  }
  if (rc = s.file.Load(&s.record); rc != 0) {
    Fail(s, "cannot read", rc);
    screen.RestoreRegion(1, 1, 80, 25, s.startScreen.data());
    return {s.exitCode, s.messages};
  }
  // Paths saved inside another door directory (this one copied or moved) are taken
  // here, as the door takes them; Save & Exit writes them so.
  const shared::Rebase rebase = shared::RebaseSetupPaths(s.record, s.directory);
  if (rebase.moved)
    s.messages.push_back("vdcsetup: VDCSETUP.CFG was saved in " + rebase.from +
                         "; its paths there are taken in " + rebase.to);
  s.background.resize(console::Screen::RegionBytes(1, 1, 80, 22));
  screen.SaveRegion(1, 1, 80, 22, s.background.data());

  RunMenuBar(s);
  s.file.Close();
  ShowExitBanner(s);
  return {s.exitCode, s.messages};
}

}  // namespace veldc::setup
