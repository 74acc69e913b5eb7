#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/kit/descriptors.h"
#include "door/kit/line.h"

// The local console: where text for the sysop only, the mirror of what the caller
// sees, the status line, page beeps and the output of child programs go.
//
// Which it is:
// - VELDC_CONSOLE names a file or device: that (appended to).
// - In local mode: the terminal the caller sits at (the line's output); the caller is
//   the sysop there.
// - Otherwise standard error, unless it is the caller's line itself (some BBSes hand
//   the connection over on all three standard descriptors) or, with the caller on
//   standard input and output, anything but a terminal (a BBS may copy it to the
//   caller); then there is none, and such text goes nowhere. What the sysop must know
//   goes to the log as well.
// Caller output is mirrored, and the status line drawn, only when the console is a
// terminal distinct from the line (or is the line, in local mode: status line only).
// A console that takes characters rather than bytes (Windows') gets the text as
// characters, so that its glyphs show whatever its code page.

namespace veldc::kit {

class LocalConsole {
 public:
  ~LocalConsole();
  // Chooses the console for a door whose caller is on `line`; in local mode the line
  // is the console, and what is shown there joins the caller's output in its order.
  void Choose(bool localMode, CallerLine& line, Descriptors& descriptors);
  int Fd() const { return fd_; }
  bool IsTerminal() const { return terminal_; }
  bool IsLine() const { return isLine_; }
  bool Utf8() const { return utf8_; }
  void SetUtf8(bool on) { utf8_ = on; }
  // Shows door text (with colour descriptions) for the sysop.
  void Show(std::string_view doorText);
  // Bytes as they are, to a terminal console only (mirror, status line codes).
  void Raw(std::string_view bytes);
  void Beep();
  // Sends what waits for the console (it is sent whenever the door waits or ends, or
  // when much has gathered).
  void Flush();

 private:
  void Send(std::string_view bytes);
  CallerLine* line_ = nullptr;  // the console is the caller's line
  std::string pending_;
  int fd_ = -1;
  bool owned_ = false;
  bool socket_ = false;  // fd_ is a socket
  bool terminal_ = false;
  bool characters_ = false;  // written through platform::WriteCharacters
  bool isLine_ = false;
  bool utf8_ = true;
};

// True unless VELDC_CHARSET asks for raw CP437 on the local terminal.
bool LocalTerminalSpeaksUtf8();

}  // namespace veldc::kit
