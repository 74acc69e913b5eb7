#pragma once

// Raw mode for the terminal the door talks on, and putting it back as it was. One
// terminal per program.

namespace veldc::platform {

// Raw mode on fd: bytes as typed, no echo, no signals from keys, output unchanged.
// Remembers the settings found; false when fd is not a terminal.
bool EnterRawMode(int fd);

// Puts back the settings EnterRawMode found; does nothing when it did not run. Safe to
// call more than once.
void RestoreTerminalMode();

// Back to the settings found while a child program runs, and raw again after it.
void SuspendRawMode();
void ResumeRawMode();

// Rows and columns of the terminal on fd; false when the size is unknown.
bool TerminalSize(int fd, int* rows, int* columns);

}  // namespace veldc::platform
