/*
 * Builds the full paths of the session's files and shows a boxed failure message that waits for a
 * key. The paths are put together on each call from the current directory and record, so a changed
 * door directory counts from the next call on.
 */
#include "setup/setup_session.h"

#include <algorithm>

#include "setup/setup_directory.h"
#include "setup/setup_paths.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

std::string SetupSession::SetupFilePath() const {
  return InDirectory(directory, kSetupFileName);
}

std::string SetupSession::KeywordFilePath() const {
  return InDirectory(directory, kKeywordFileName);
}

std::string SetupSession::DoorFilePath(const char* name) const {
  return InDirectory(record.DoorDir, name);
}

void ShowFailure(console::Screen& screen, const std::string& line1, const std::string& line2) {
  // Text is cut at 74 columns, which gives x1 = 1 and x2 = 78, still on the 80-column screen. A
  // 40-character line gives 18 and 61.
  const int width = static_cast<int>(std::min<size_t>(74, std::max(line1.size(), line2.size())));
  const int x1 = (80 - width - 4) / 2;
  const int x2 = x1 + width + 3;
  ui::SavedRegion saved(screen, 1, 1, 80, 25);
  ui::DrawWindow(screen, ui::kDoubleFrame, x1, 9, x2, 14, 1, console::kLightRed, console::kBlack);
  ui::PutTextAt(screen, x1 + 2, 10, console::kLightRed, console::kBlack, line1.substr(0, 74));
  ui::PutTextAt(screen, x1 + 2, 11, console::kLightRed, console::kBlack, line2.substr(0, 74));
  ui::PutTextAt(screen, x1 + 2, 13, console::kLightGrey, console::kBlack, "Press any key");
  screen.ReadKey();
}

}  // namespace veldc::setup
