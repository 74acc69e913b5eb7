/*
 * Handles the end of a setup session: checking the record, writing it, and restoring the screen.
 * ConfirmSave only asks and writes nothing; SaveAndExit does the writing without checking again,
 * so a caller that wants the check must run ConfirmSave first and go on only when it returns true.
 * Failures are collected as messages and an exit code in the session and do not stop the remaining
 * steps. The farewell exists in two forms, one drawn on the restored screen and one as plain text.
 */
#include "setup/leaving.h"

#include <algorithm>

#include "platform/signals.h"
#include "setup/keyword_file.h"
#include "setup/setup_check.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {
namespace {

constexpr int kDialogLeft = 4;
constexpr int kDialogRight = 77;
// Keeps the dialog on the screen: with ten problems its bottom border is at row 6 + 10 + 5 = 21.
constexpr size_t kShownProblems = 10;

}  // namespace

bool ConfirmSave(SetupSession& session) {
  const std::vector<SetupProblem> problems = CheckSetup(session.record);
  if (problems.empty()) return true;
  bool mustCorrect = false;
  // One value out of range is enough to rule out saving, however many of the other problems are
  // mere warnings.
  for (const SetupProblem& p : problems) mustCorrect = mustCorrect || p.mustCorrect;
  console::Screen& screen = session.screen;
  const size_t shown = std::min(problems.size(), kShownProblems);
  const int top = 6;
  // The five extra rows hold the heading, the line for problems not shown, the key prompt, a
  // spacer and the border. With 3 problems the border is at row 14 and the prompt at row 13.
  const int bottom = top + static_cast<int>(shown) + 5;
  ui::SavedRegion saved(screen, 1, 1, 80, 24);
  ui::DrawWindow(screen, ui::kDoubleFrame, kDialogLeft, top, kDialogRight, bottom, 1,
                 console::kLightRed, console::kBlack, "Save & Exit");
  ui::PutTextAt(screen, kDialogLeft + 2, top + 1, console::kWhite, console::kBlack,
                mustCorrect ? "Values out of range must be corrected before Save:"
                            : "With this setup these will not work:");
  int row = top + 2;
  for (size_t i = 0; i < shown; ++i) {
    // Two characters of marker and up to 68 of text fill columns 6 to 75, inside the right border
    // at 77.
    const SetupProblem& p = problems[i];
    ui::PutTextAt(screen, kDialogLeft + 2, row++,
                  p.mustCorrect ? console::kLightRed : console::kYellow, console::kBlack,
                  (p.mustCorrect ? "\xFE " : "- ") + p.text.substr(0, 68));
  }
  if (problems.size() > shown)
    ui::PutTextAt(screen, kDialogLeft + 2, row, console::kLightGrey, console::kBlack,
                  Format("... and %zu more", problems.size() - shown));
  ui::PutTextAt(screen, kDialogLeft + 2, bottom - 1, console::kLightCyan, console::kBlack,
                mustCorrect ? "Press any key to go back and correct them"
                            : "[B] Back to the menus      [S] Save anyway");
  for (;;) {
    const console::KeyEvent key = screen.ReadKey();
    // Tested before the key itself: with values to correct, any key goes back, and ended input
    // counts as a refusal, so nothing is saved without an answer and the loop cannot spin.
    if (mustCorrect || screen.InputEnded()) return false;
    if (console::IsChar(key, 'S') || console::IsChar(key, 's')) return true;
    if (console::IsChar(key, 'B') || console::IsChar(key, 'b') ||
        console::IsChar(key, console::kEscape) || console::IsChar(key, console::kEnter))
      return false;
  }
}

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
    // A failure here does not skip the keyword file: both writes are tried, and each can leave its
    // own message.
    setupError = session.file.Save(session.record);
    ui::PutTextAt(screen, 32, 11, console::kLightRed, console::kBlack, "   VELDCHIT.CFG   ");
    screen.Refresh();
    keywords = WriteKeywordFile(session.KeywordFilePath(), session.record);
    // Closed only after the keyword file is done, so the setup file stays open across both writes.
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
  // Stricter than whether the file took its name: a keyword file that was replaced but whose
  // directory was not synced still shows Failed and gives exit code 1.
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
  // Without a saved screen the banner goes onto the cleared one.
  if (!session.startScreen.empty()) screen.RestoreRegion(1, 1, 80, 25, session.startScreen.data());
  screen.GotoXY(session.startX, session.startY);
  screen.SetTextColour(console::kLightBlue);
  screen.Write("\n\r \xFE VDCSetup - ");
  screen.SetTextColour(console::kWhite);
  screen.Write("VELDChit Setup Utility");
  uint8_t under = console::Attribute(console::kLightGrey, console::kBlack);
  // The saved screen has 80 cells a row and two bytes a cell, the attribute second. A cursor at
  // column 1, row 2 gives (80 + 0) * 2 + 1 = 161.
  const size_t at = static_cast<size_t>(((session.startY - 1) * 80 + (session.startX - 1)) * 2 + 1);
  // Also covers an empty saved screen, where the light grey on black set above remains.
  if (at < session.startScreen.size()) under = session.startScreen[at];
  // Splits the attribute into its colours: 0x1F gives foreground 15 and background 1. The top bit
  // is masked off.
  screen.SetTextColour(under & 0x0F);
  screen.SetBackground((under >> 4) & 0x07);
  screen.Write("\n\r");
  ui::SetCursor(screen, true);
  screen.Refresh();
}

}  // namespace veldc::setup
