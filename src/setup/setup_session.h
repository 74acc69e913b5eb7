#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/screen.h"
#include "setup/setup_file.h"
#include "shared/setup_record.h"

// What the setup holds from start-up to the end.

namespace veldc::setup {

constexpr const char* kVersion = "1.20";

struct SetupSession {
  explicit SetupSession(console::Screen& s) : screen(s) {}

  console::Screen& screen;
  std::string directory;  // VELDF or the current directory
  SetupFile file;         // VDCSETUP.CFG, open for update
  shared::SetupRecord record;

  // The screen and cursor as the program found them, put back by the exit banner.
  std::vector<uint8_t> startScreen;
  int startX = 1;
  int startY = 1;
  // Rows 1-22 after the title screen, put back before each pull-down opens.
  std::vector<uint8_t> background;

  // The pauses of the creation and saving boxes (tests pass one that returns at once).
  std::function<void(int)> pause;
  // Lines for the console once the screen is gone: failures the sysop must read.
  std::vector<std::string> messages;
  int exitCode = 0;

  std::string SetupFilePath() const;
  std::string KeywordFilePath() const;
  // ACCESS.DAT and VELDCHIT.USR in the door directory of the record.
  std::string DoorFilePath(const char* name) const;
};

// A framed message in light red over whatever is on screen, taken away after a key:
// for the failures the sysop has to know about at once.
void ShowFailure(console::Screen& screen, const std::string& line1, const std::string& line2);

}  // namespace veldc::setup
