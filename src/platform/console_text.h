#pragma once

#include <string_view>

// Text for a console that takes characters rather than bytes: the Windows console,
// where what bytes show as depends on the window's code page. Terminals elsewhere take
// the bytes as they are, and are no such console.

namespace veldc::platform {

// True when fd is such a console. Its handling of ANSI sequences (colours, cursor
// movement) is then on, until the program ends.
bool TakesCharacters(int fd);

// Writes text, UTF-8 or else CP437 (control bytes stay controls), to such a console as
// its characters; false once the console is gone.
bool WriteCharacters(int fd, std::string_view text, bool utf8);

}  // namespace veldc::platform
