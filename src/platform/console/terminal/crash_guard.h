#pragma once

#include <string_view>

// The last way back for the terminal: when a signal that the program does not catch
// ends it (a quit from the keyboard of another terminal, an abort, a crash), the
// terminal modes found at the start are put back and the screen is reset before the
// signal takes its course. Only what is safe inside a signal handler is done there.

namespace veldc::console {

// Remembers the modes of the terminal on `fd`, before anything changes them; false
// when fd is no terminal.
bool RememberTerminalModes(int fd);

// Remembers what resets the terminal's screen and installs the handlers (once modes
// are remembered). Earlier handlers (a sanitizer's, say) still run afterwards.
void ArmCrashGuard(std::string_view resetBytes);

// Takes the handlers away again, once the terminal has been given back in order.
void DisarmCrashGuard();

}  // namespace veldc::console
