/*
 * Gathers output in pending_ and passes it to the sink on Flush, which also runs after enough
 * count updates and on destruction. Text from Print and Printf is converted to UTF-8 if the style
 * asks for it, while Emit adds control sequences and digits as they are. A running count goes
 * through StartCount, Count and FinishCount in that order.
 */
#include "importer/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/environment.h"
#include "shared/cp437.h"

namespace veldc::importer {
namespace {

bool NamesUtf8(std::string_view locale) {
  std::string lower;
  // Dropping hyphens and lowering case lets "en_US.UTF-8" and "en_US.utf8" match alike.
  for (char c : locale)
    if (c != '-') lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return lower.find("utf8") != std::string::npos;
}

std::string CountText(int count) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", count);
  return text;
}

// Keeps a terminal responsive without one write per list line.
constexpr int kCountsPerFlush = 256;

}  // namespace

ConsoleStyle StandardOutputStyle() {
  ConsoleStyle style;
  style.terminal = platform::IsTerminal(1);
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::optional<std::string> value = platform::GetEnv(name);
    // An empty variable counts as unset. The first non-empty one decides, even against UTF-8:
    // LC_ALL=C wins over LANG=en_US.UTF-8.
    if (value && !value->empty()) {
      style.utf8 = NamesUtf8(*value);
      break;
    }
  }
  return style;
}

Console::Console(ConsoleStyle style, Sink sink) : style_(style), sink_(std::move(sink)) {}

Console::~Console() {
  // EndWindow queues its sequence in pending_, so it has to come before the last Flush.
  EndWindow();
  Flush();
}

void Console::Emit(std::string_view bytes) {
  pending_.append(bytes);
}

void Console::Print(std::string_view text) {
  if (style_.utf8)
    pending_ += shared::Cp437ToUtf8(text);
  else
    pending_.append(text);
}

void Console::Printf(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`; the copy serves a second pass when the text does not fit.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the terminator, so 255 characters fit and 256 take the long way.
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    Print(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string large(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(large.data(), large.size(), format, again);
  va_end(again);
  large.resize(static_cast<size_t>(n));
  Print(large);
}

void Console::Flush() {
  countsSinceFlush_ = 0;
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

void Console::SetColour(Colour colour) {
  if (!style_.terminal) return;
  switch (colour) {
    case Colour::kNormal:
      Emit("\x1b[0m");
      break;
    case Colour::kBlue:
      Emit("\x1b[0;34;40m");
      break;
    case Colour::kWhite:
      Emit("\x1b[1;37;40m");
      break;
    case Colour::kRed:
      Emit("\x1b[0;31;40m");
      break;
  }
}

void Console::ClearScreen() {
  if (style_.terminal) Emit("\x1b[H\x1b[2J");
}

void Console::SetWindow(int top, int bottom) {
  if (!style_.terminal) return;
  char text[32];
  // Sets the scroll region, then moves the cursor to its first row.
  std::snprintf(text, sizeof text, "\x1b[%d;%dr\x1b[%d;1H", top, bottom, top);
  Emit(text);
  windowed_ = true;
}

void Console::EndWindow() {
  if (!windowed_) return;
  // Resetting the scroll region homes the cursor; keep it where the output ended.
  Emit(
      "\x1b[0m\x1b"
      "7\x1b[r\x1b"
      "8");
  windowed_ = false;
}

void Console::StartCount(std::string_view label) {
  countLabel_ = label;
  countWidth_ = 0;
  if (!style_.terminal) return;
  Print(label);
  Count(0);
}

void Console::Count(int count) {
  if (!style_.terminal) return;
  // Back over as many characters as the last count took, also past 999.
  Emit(std::string(countWidth_, '\b'));
  std::string text = CountText(count);
  Emit(text);
  // Remembered for the next call: after "1000" it must back over four characters, not three.
  countWidth_ = text.size();
  shownCount_ = count;
  if (++countsSinceFlush_ >= kCountsPerFlush) Flush();
}

void Console::FinishCount(int count) {
  if (style_.terminal) {
    // Skips the redraw when the last Count already showed this number.
    if (count != shownCount_) Count(count);
  } else {
    Print(countLabel_);
    Print(CountText(count));
  }
  Flush();
}

}  // namespace veldc::importer
