// A small full-screen program on the terminal backend for the terminal tests: a window
// with a title and a shadow over the shaded background, a help line, and every key
// read written to a log file (one line each: "ext <scan code>" or "char <code>") and
// shown in the window. "S" hands the terminal to a shell that writes the terminal's
// modes to the file "shell-modes" and takes it back. "Q" ends it with 0; input that
// ends (a signal, a hang-up, Ctrl+C on a screen that is too small) ends it with 3.

#include <cstdio>
#include <string>

#include "platform/console/key_decoder.h"
#include "platform/console/screen.h"
#include "platform/console/terminal/terminal_backend.h"
#include "platform/process.h"
#include "setup/ui/help_line.h"
#include "setup/ui/window.h"

namespace {

using namespace veldc;

std::string Describe(console::KeyEvent key) {
  return (key.extended ? "ext " : "char ") + std::to_string(key.code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_probe <key log>\n");
    return 2;
  }
  FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::fprintf(log, "pid %d\n", platform::ProcessId());
  std::fflush(log);

  std::string error;
  auto terminal = console::TerminalBackend::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 2;
  }
  console::Screen screen(terminal.get());
  for (int y = 1; y <= console::Screen::kRows; ++y) {
    for (int x = 1; x <= console::Screen::kColumns; ++x) {
      screen.Put(x, y,
                 console::Cell{0xB1, console::Attribute(console::kLightGrey, console::kBlack)});
    }
  }
  ui::SetCursor(screen, false);
  ui::DrawWindow(screen, ui::kDoubleFrame, 10, 5, 50, 12, 1, console::kLightCyan, console::kBlack,
                 "Probe");
  ui::PutTextAt(screen, 12, 7, console::kCyan, console::kBlack,
                "Colours: " + std::to_string(terminal->Colours()) +
                    (terminal->Unicode() ? " Unicode" : " ASCII"));
  ui::ShowHelpLine(screen, console::kAlternativeKeysHelp);

  for (;;) {
    const console::KeyEvent key = screen.ReadKey();
    if (screen.InputEnded()) {
      terminal->Close();
      std::fprintf(log, "ended\n");
      std::fclose(log);
      return 3;
    }
    std::fprintf(log, "%s\n", Describe(key).c_str());
    std::fflush(log);
    if (console::IsChar(key, 'Q')) break;
    if (console::IsChar(key, 'S')) {
      screen.Suspend();
      platform::ChildIo io;
      io.inputFromNull = false;
      platform::RunProgram({"/bin/sh", "-c", "stty -g > shell-modes"}, io);
      screen.Resume();
    }
    ui::PutTextAt(screen, 12, 9, console::kYellow, console::kBlack,
                  "Last key: " + Describe(key) + "   ");
  }
  terminal->Close();
  std::fclose(log);
  return 0;
}
