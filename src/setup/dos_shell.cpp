#include "setup/dos_shell.h"

#include <optional>

#include "platform/environment.h"
#include "platform/process.h"
#include "setup/title_screen.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    if (auto value = platform::GetEnv(name); value && !value->empty()) return *value;
  }
  return "/bin/sh";
}

void RunDosShell(console::Screen& screen) {
  screen.SetTextColour(console::kLightGrey);
  screen.SetBackground(console::kBlack);
  screen.Clear();
  ui::SetCursor(screen, true);
  screen.Refresh();

  const std::optional<std::string> prompt = platform::GetEnv("PROMPT");
  platform::SetEnv("PROMPT", "[Type EXIT to return to VDKSetup]\r\n" + prompt.value_or(""));
  screen.Suspend();
  // The interpreter alone, as an argument vector: nothing typed into the setup can
  // change what runs. Its result is not examined: the screen comes back either way.
  platform::ChildIo io;
  io.inputFromNull = false;
  platform::RunProgram({ShellProgram()}, io);
  screen.Resume();
  if (prompt)
    platform::SetEnv("PROMPT", *prompt);
  else
    platform::UnsetEnv("PROMPT");

  screen.SetTextColour(console::kLightGrey);
  screen.SetBackground(console::kBlack);
  screen.Clear();
  ui::SetCursor(screen, false);
  screen.GotoXY(1, 1);
}

}  // namespace veldc::setup
