/*
 * Sends formatted text, colours, screen clears and display files to the caller. Clears, colours
 * and files are encoded for the caller's line, and the console gets its own ANSI copy only when it
 * is a terminal and not itself the line, since otherwise the same output would appear there twice.
 * The entry points start the kit first, except KitLocalPrint, which must also work before the
 * start.
 */
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "door/kit/kit_state.h"
#include "door/kit/output_encoding.h"
#include "platform/file.h"
#include "platform/path.h"
#include "shared/ascii.h"

namespace veldc::kit {
namespace {

// The first vsnprintf measures and uses up its va_list, so it works on a copy and `args` stays
// fresh for a second pass. A text of 511 bytes still fits `small` with its terminator; one of 512
// takes the second pass. A formatting error gives an empty string.
std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // One byte more than the text for the terminator, which the resize below cuts off again.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  big.resize(static_cast<size_t>(n));
  return big;
}

using shared::EndsWithIgnoringCase;

}  // namespace

void KitPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  EnsureStarted();
  SendDoorText(text);
}

void KitLocalPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  // Does not start the kit: the door prints on the local console before it has set
  // the kit up.
  KitState& s = State();
  if (!s.consoleChosen) {
    s.console.Choose(Control().ForceLocal, s.line, s.descriptors);
    s.consoleChosen = true;
  }
  s.console.Show(text);
  // Before the kit has started, no wait or end of the kit need follow.
  if (!s.started) FlushOutput();
}

void KitClearScreen() {
  EnsureStarted();
  KitState& s = State();
  s.line.Write(ClearScreenSequence(CallerEmulation()));
  if (s.console.IsTerminal() && !s.console.IsLine())
    s.console.Raw(ClearScreenSequence(Emulation::kAnsi));
  UpdateStatusLine(true);
}

void KitSetColour(uint8_t attribute) {
  EnsureStarted();
  KitState& s = State();
  s.attribute = attribute;
  s.line.Write(ColourSequence(CallerEmulation(), attribute));
  if (s.console.IsTerminal() && !s.console.IsLine())
    s.console.Raw(ColourSequence(Emulation::kAnsi, attribute));
}

bool KitSendFile(std::string_view name) {
  EnsureStarted();
  KitState& s = State();
  const KitControl& c = Control();
  std::vector<std::string> candidates;
  std::string base(name);
  // A dot in the last part of the name means the file is taken as given. Otherwise the order
  // decides: a caller with RIP and ANSI but no AVATAR gets WELCOME.RIP, then WELCOME.ANS, then
  // WELCOME.ASC, and the first one that can be read wins.
  if (platform::NamePart(base).find('.') != std::string::npos) {
    candidates.push_back(base);
  } else {
    if (c.RipCapable) candidates.push_back(base + ".RIP");
    if (c.AvatarCapable) candidates.push_back(base + ".AVT");
    if (c.AnsiCapable) candidates.push_back(base + ".ANS");
    candidates.push_back(base + ".ASC");
  }
  for (const std::string& candidate : candidates) {
    platform::ResolvedPath r = platform::ResolvePath(candidate);
    if (r.error != 0) {
      if (!r.message.empty()) DebugLog(candidate + ": " + r.message);
      continue;
    }
    if (!platform::FileExists(r.path)) continue;
    std::string bytes;
    if (ReadWholeFile(r.path, &bytes, DebugRetries()) != 0) continue;
    bool avatar = EndsWithIgnoringCase(candidate, ".AVT");
    s.line.Write(EncodeDisplayFile(bytes, avatar, s.line.Utf8()));
    // A .RIP or .AVT file, or one named with some other extension, goes to the caller alone.
    bool localShowable =
        EndsWithIgnoringCase(candidate, ".ANS") || EndsWithIgnoringCase(candidate, ".ASC");
    if (s.console.IsTerminal() && !s.console.IsLine() && localShowable)
      s.console.Raw(EncodeDisplayFile(bytes, false, s.console.Utf8()));
    UpdateStatusLine(true);
    return true;
  }
  return false;
}

}  // namespace veldc::kit
