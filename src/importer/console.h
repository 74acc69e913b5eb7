#pragma once

#include <functional>
#include <string>
#include <string_view>

// The importer's local screen. On a terminal it clears the screen, draws in colour,
// keeps the messages in a window below the banner and shows the running count in
// place; anywhere else (a pipe, a log file) it writes the plain lines only, and the
// count once its list is done. Texts are CP437, turned into UTF-8 where the locale
// asks for it.

namespace veldc::importer {

struct ConsoleStyle {
  bool terminal = false;
  bool utf8 = false;
};

// The style for standard output: a terminal when it is one; UTF-8 when LC_ALL,
// LC_CTYPE or LANG (the first one set) names it.
ConsoleStyle StandardOutputStyle();

enum class Colour { kNormal, kBlue, kWhite, kRed };

class Console {
 public:
  using Sink = std::function<void(std::string_view bytes)>;

  Console(ConsoleStyle style, Sink sink);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool IsTerminal() const { return style_.terminal; }

  // CP437 text as it stands, and printf-formatted CP437 text.
  void Print(std::string_view text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Hands everything printed so far to the sink.
  void Flush();

  // Terminal only; nothing elsewhere.
  void SetColour(Colour colour);
  void ClearScreen();
  // Keeps the following output in rows top to bottom (1-based) until EndWindow.
  void SetWindow(int top, int bottom);
  void EndWindow();

  // The running count of a list: `label` and the count as "%03d", kept up to date
  // in place on a terminal; elsewhere written once by FinishCount.
  void StartCount(std::string_view label);
  void Count(int count);
  void FinishCount(int count);

 private:
  void Emit(std::string_view bytes);

  ConsoleStyle style_;
  Sink sink_;
  std::string pending_;
  std::string countLabel_;
  size_t countWidth_ = 0;  // characters of the count on screen
  int shownCount_ = -1;
  int countsSinceFlush_ = 0;
  bool windowed_ = false;
};

}  // namespace veldc::importer
