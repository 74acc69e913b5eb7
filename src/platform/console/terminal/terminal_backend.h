#pragma once

#include <memory>
#include <string>

#include "platform/console/host_console.h"

// The screen on the terminal the program runs in, through ncursesw: the 80 x 25 cells
// at the top left of the terminal (row 25, which the setup leaves empty, only where
// the terminal has it: 80 x 24 is enough), CP437 shown as Unicode (as line graphics outside a
// UTF-8 locale), the text-mode colours in the terminal's own, keys decoded by
// KeyDecoder from the terminal's sequences and terminfo's. A terminal smaller than
// 80 x 24 shows a message saying so instead of the screen until it is made larger;
// Ctrl+C then ends the input. A hang-up, termination or interrupt signal ends the input
// too, so the program leaves through its own way out; the terminal gets back the modes
// it had whenever the backend closes, at the latest when the program exits.

namespace veldc::console {

class TerminalBackend : public HostConsole {
 public:
  // Takes over the terminal on standard input and output. Null with *error set when
  // they are no terminal or the terminal type is unknown.
  static std::unique_ptr<TerminalBackend> Open(std::string* error);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Show(const Screen& screen) override;
  bool ReadKey(const Screen& screen, KeyEvent* key) override;
  void Suspend() override;
  void Resume() override;

  // Gives the terminal back as it was found; the destructor does the same. Safe to
  // call more than once.
  void Close() override;
  // After Close: as UTF-8 when the terminal showed Unicode, else as it is.
  void WriteText(std::string_view cp437) override;

  // Colours the terminal has (0: none), and whether it shows Unicode.
  int Colours() const;
  bool Unicode() const;

  struct State;

 private:
  explicit TerminalBackend(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace veldc::console
