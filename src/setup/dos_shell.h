#pragma once

#include <string>

#include "platform/console/screen.h"

// The Exit menu's temporary shell.

namespace veldc::setup {

// The interpreter the shell runs: COMSPEC, else SHELL, else /bin/sh.
std::string ShellProgram();

// Hands the terminal to the interpreter, with PROMPT telling how to come back, and
// takes it back when the interpreter ends (or could not be started).
void RunDosShell(console::Screen& screen);

}  // namespace veldc::setup
