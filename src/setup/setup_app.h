#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/screen.h"

// The setup program from start-up to the exit banner.

namespace veldc::setup {

struct SetupOptions {
  // The pauses of the creation and saving boxes, in milliseconds.
  std::function<void(int)> pause;
};

struct SetupOutcome {
  int exitCode = 0;
  // Lines for the console once the screen is gone (failures, with paths and reasons).
  std::vector<std::string> messages;
};

SetupOutcome RunSetup(console::Screen& screen, const SetupOptions& options);

}  // namespace veldc::setup
