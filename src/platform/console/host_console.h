#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/console/console_backend.h"

// The screen of the host the program runs on: the terminal on POSIX hosts, the console
// window on Windows. Each host's backend library defines OpenHostConsole.

namespace veldc::console {

class HostConsole : public ConsoleBackend {
 public:
  // Gives the screen back as it was found; safe to call more than once.
  virtual void Close() = 0;
  // Once closed: CP437 text on the program's own output, in the form that shows its
  // glyphs there.
  virtual void WriteText(std::string_view cp437) = 0;
};

// Takes over the screen on standard input and output. Null with *error set when they
// are not a screen this host's backend can use.
std::unique_ptr<HostConsole> OpenHostConsole(std::string* error);

}  // namespace veldc::console
