#include "setup/leaving.h"

#include "platform/signals.h"
#include "setup/keyword_file.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

void SaveAndExit(SetupSession& session) {
  console::Screen& screen = session.screen;
  ui::DrawWindow(screen, ui::kDoubleFrame, 30, 8, 51, 13, 1, console::kLightCyan, console::kBlack);
  ui::PutTextAt(screen, 34, 10, console::kLightRed, console::kBlack, "    Saving    ");
  ui::PutTextAt(screen, 32, 11, console::kLightRed, console::kBlack, "   VDCSetup.CFG   ");
  screen.Refresh();
  int setupError = 0;
  platform::Replacement keywords;
  {
    // A hang-up or termination waits until both files are written.
    platform::EndSignalsDeferred signals;
    setupError = session.file.Save(session.record);
    ui::PutTextAt(screen, 32, 11, console::kLightRed, console::kBlack, "   VELDCHIT.CFG   ");
    screen.Refresh();
    keywords = WriteKeywordFile(session.KeywordFilePath(), session.record);
    session.file.Close();
  }
  if (setupError != 0)
    session.messages.push_back("vdcsetup: the setup was not saved in " + session.SetupFilePath() +
                               ": " + OpenFailureReason(session.SetupFilePath(), setupError));
  // A file that took its name is what the door reads from now on, even when its
  // directory could not be put on disk.
  if (keywords.error != 0 && keywords.replaced)
    session.messages.push_back("vdcsetup: " + session.KeywordFilePath() +
                               " was written, but its directory did not reach the disk (a crash "
                               "may bring the old file back): " +
                               OpenFailureReason(session.KeywordFilePath(), keywords.error));
  else if (keywords.error != 0)
    session.messages.push_back(
        "vdcsetup: " + session.KeywordFilePath() +
        " could not be written: " + OpenFailureReason(session.KeywordFilePath(), keywords.error));
  session.pause(500);
  ui::PutTextAt(screen, 34, 10, console::kLightRed, console::kBlack, std::string(14, ' '));
  const bool ok = setupError == 0 && keywords.error == 0;
  ui::PutTextAt(screen, 32, 11, console::kLightRed, console::kBlack,
                ok ? "     !! Done !!    " : "   !! Failed !!    ");
  screen.Refresh();
  session.pause(ok ? 750 : 1500);
  if (!ok) session.exitCode = 1;
}

std::string ExitBannerText() {
  return "\n\r \xFE VDCSetup - VELDChit Setup Utility\n\r";
}

void ShowExitBanner(SetupSession& session) {
  console::Screen& screen = session.screen;
  screen.Clear();
  if (!session.startScreen.empty()) screen.RestoreRegion(1, 1, 80, 25, session.startScreen.data());
  screen.GotoXY(session.startX, session.startY);
  screen.SetTextColour(console::kLightBlue);
  screen.Write("\n\r \xFE VDCSetup - ");
  screen.SetTextColour(console::kWhite);
  screen.Write("VELDChit Setup Utility");
  uint8_t under = console::Attribute(console::kLightGrey, console::kBlack);
  const size_t at = static_cast<size_t>(((session.startY - 1) * 80 + (session.startX - 1)) * 2 + 1);
  if (at < session.startScreen.size()) under = session.startScreen[at];
  screen.SetTextColour(under & 0x0F);
  screen.SetBackground((under >> 4) & 0x07);
  screen.Write("\n\r");
  ui::SetCursor(screen, true);
  screen.Refresh();
}

}  // namespace veldc::setup
