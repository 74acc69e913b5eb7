// vdcsetup: the sysop's full-screen setup of the door.

#include <cstdio>
#include <string>

#include "platform/console/host_console.h"
#include "platform/console/screen.h"
#include "setup/leaving.h"
#include "setup/setup_app.h"
#include "setup/setup_info.h"
#include "shared/program_info.h"

int main(int argc, char** argv) {
  using namespace veldc;
  if (shared::AnswerInfoRequest(argc, argv, setup::kSetupInfo)) return 0;
  if (argc > 1) return shared::RefuseSwitch(setup::kSetupInfo, argv[1]);
  std::string error;
  auto terminal = console::OpenHostConsole(&error);
  if (!terminal) {
    std::fprintf(stderr, "vdcsetup: %s\n", error.c_str());
    return 1;
  }
  setup::SetupOutcome outcome;
  {
    console::Screen screen(terminal.get());
    outcome = setup::RunSetup(screen, setup::SetupOptions{});
    terminal->Close();
    // The terminal shows its own screen again: the farewell goes there, and then
    // whatever the sysop must read.
    if (outcome.exitCode == 0) terminal->WriteText(setup::ExitBannerText());
  }
  for (const std::string& line : outcome.messages) std::fprintf(stderr, "%s\n", line.c_str());
  return outcome.exitCode;
}
