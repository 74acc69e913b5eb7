/*
 * Draws two fixed text windows, each of which stays up until a key is read. The key itself is
 * ignored, so any key moves on.
 */
#include "setup/info_windows.h"

#include "setup/setup_session.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

void ShowInfoWindow(console::Screen& screen) {
  ui::DrawWindow(screen, ui::kDoubleFrame, 21, 6, 57, 16, 1, console::kLightCyan, console::kBlack,
                 "VELDCHIT Info");
  ui::PutTextAt(screen, 29, 8, console::kCyan, console::kBlack,
                Format("VELDCHIT Version %s", kVersion));
  ui::PutTextAt(screen, 33, 9, console::kCyan, console::kBlack, "Setup Utility");
  const char* lines[] = {"CHIT IDs for credit, credit", "for access upgrades.",
                         "Forms change nothing on disk", "until Save & Exit."};
  // The bound must match the number of entries in `lines`. Four lines from row 11 end at row 14,
  // inside the frame that closes at row 16.
  for (int i = 0; i < 4; ++i)
    ui::PutTextAt(screen, 24, 11 + i, console::kCyan, console::kBlack, lines[i]);
  screen.ReadKey();
}

void ShowCreditsWindow(console::Screen& screen) {
  ui::DrawWindow(screen, ui::kDoubleFrame, 21, 9, 60, 16, 1, console::kLightCyan, console::kBlack,
                 "Credits");
  const char* lines[] = {"Thanks to the sysops who tested",    "VELDCHIT on their boards, to the",
                         "authors of the message base",        "formats for publishing them, and",
                         "to every caller who bought a CHIT.", ""};
  // Six lines from row 10 end at row 15, the last row above the bottom frame. The sixth is empty
  // and leaves that row blank.
  for (int i = 0; i < 6; ++i)
    ui::PutTextAt(screen, 23, 10 + i, console::kCyan, console::kBlack, lines[i]);
  screen.ReadKey();
}

}  // namespace veldc::setup
