#include <cctype>

#include "door/kit/drop_formats.h"
#include "shared/caller_name.h"

namespace veldc::kit {
namespace {

bool IsKb(std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return v.size() == 2 && std::toupper(static_cast<unsigned char>(v[0])) == 'K' &&
         std::toupper(static_cast<unsigned char>(v[1])) == 'B';
}

bool IsSpeed(std::string_view v) {
  return HasNumber(v) || IsKb(v);
}

}  // namespace

bool ParseChainTxt(const TextDropFile& f, KitControl* c) {
  // Through line 16, the seconds left.
  if (f.LineCount() < 16) return false;
  auto line = [&](size_t n) { return TrimmedValue(f.Line(n)); };

  c->CallerHandle = CutText(line(2), kNameLength);
  c->UserNumber = UserNumberValue(line(1));
  c->CallerName = shared::CallerName(line(3).empty() ? line(2) : line(3));
  c->SecurityLevel = ClampU16(NumberValue(line(11)));
  c->AnsiCapable = NumberValue(line(14)) != 0;
  c->MinutesLeft = ClampI16(NumberValue(line(16)) / 60);
  // One published layout has a second log file name as line 20, which moves the
  // speed and the board's name one line down.
  bool shifted = !IsSpeed(line(20)) && IsSpeed(line(21));
  std::string_view speed = line(shifted ? 21 : 20);
  bool remote = NumberValue(line(15)) != 0 && !IsKb(speed);
  long baud = NumberValue(speed);
  c->Baud = !remote ? 0 : baud > 0 ? static_cast<uint32_t>(baud) : kUnknownRemoteBaud;
  std::string_view bbs = line(shifted ? 23 : 22);
  if (!bbs.empty()) c->BbsName = CutText(bbs, kBbsNameLength);
  c->NodeNumber = 1;
  return true;
}

}  // namespace veldc::kit
