#pragma once

#include "platform/console/key_event.h"

// What shows a Screen and delivers its keys: the terminal, or a script in the tests.

namespace veldc::console {

class Screen;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Brings what is shown up to date with the screen's cells, cursor and cursor shape.
  virtual void Show(const Screen& screen) = 0;
  // Waits for the next key. False once no key can come any more (the script is used
  // up, the terminal hung up, the program was asked to end).
  virtual bool ReadKey(const Screen& screen, KeyEvent* key) = 0;
  // Hands the terminal to a child program (a shell) and takes it back afterwards; the
  // next Show draws everything again.
  virtual void Suspend() {}
  virtual void Resume() {}
};

}  // namespace veldc::console
