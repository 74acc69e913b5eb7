#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/console/host_console.h"

// The screen in the Windows console the program runs in: a screen buffer of its own,
// made the active one while the backend is open, so that the console's own text comes
// back unchanged at the end and during a shell. The 80 x 25 cells sit at its top left
// (row 25 only where the window has it: 80 x 24 is enough); a smaller window shows a
// message saying so until it is made larger, and Ctrl+C then ends the input. Keys come
// from the console's input records (see console_input.h). A Ctrl+Break, a closed window,
// a log-off or shutdown ends the input, so that the program leaves through its own way
// out; the console gets back its input mode and screen whenever the backend closes, at
// the latest when the program exits.

namespace veldc::console {

class WindowsConsoleBackend : public HostConsole {
 public:
  // Takes over the console of standard input and output. Null with *error set when
  // they are no console.
  static std::unique_ptr<WindowsConsoleBackend> Open(std::string* error);
  ~WindowsConsoleBackend() override;
  WindowsConsoleBackend(const WindowsConsoleBackend&) = delete;
  WindowsConsoleBackend& operator=(const WindowsConsoleBackend&) = delete;

  void Show(const Screen& screen) override;
  bool ReadKey(const Screen& screen, KeyEvent* key) override;
  void Suspend() override;
  void Resume() override;
  void Close() override;
  // After Close: as the console's characters, or as bytes where output is no console.
  void WriteText(std::string_view cp437) override;

  struct State;

 private:
  explicit WindowsConsoleBackend(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace veldc::console
