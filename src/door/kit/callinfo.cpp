/*
 * Fills the control record from fixed lines of CALLINFO.BBS; lines past the sixth may be absent,
 * and then read as empty and give empty texts or fallback values.
 */
#include <cctype>

#include "door/kit/drop_formats.h"
#include "shared/ascii.h"
#include "shared/caller_name.h"

namespace veldc::kit {
namespace {

bool Is(std::string_view v, std::string_view word) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return shared::EqualsIgnoringCase(v, word);
}

}  // namespace

bool ParseCallInfo(const TextDropFile& f, KitControl* c) {
  // Through line 6, the colour switch.
  if (f.LineCount() < 6) return false;
  auto line = [&](size_t n) { return TrimmedValue(f.Line(n)); };

  c->CallerName = shared::CallerName(line(1));
  c->UserNumber = UserNumberValue(line(8));
  c->CallerLocation = CutText(line(3), kLocationLength);
  c->SecurityLevel = ClampU16(NumberValue(line(4)));
  c->MinutesLeft = ClampI16(NumberValue(line(5)));
  c->AnsiCapable = Is(line(6), "COLOR");
  c->VoicePhone = CutText(line(17), kPhoneLength);
  c->DataPhone = c->VoicePhone;
  c->BirthDate = KitDate(line(30));

  long code = NumberValue(line(2));
  if (Is(line(28), "LOCAL") || code == 5) {
    c->Baud = 0;
  } else {
    static constexpr uint32_t kSpeeds[] = {2400, 300, 1200, 9600, 19200};
    long port = NumberValue(line(31));
    c->Baud = code >= 0 && code <= 4 ? kSpeeds[code]
              : port > 0             ? static_cast<uint32_t>(port)
                                     : kUnknownRemoteBaud;
  }
  long node = NumberValue(line(35));
  // 65536 and above cannot fit the field, so they give node 1, as a missing line does.
  c->NodeNumber = static_cast<uint16_t>(node > 0 && node < 65536 ? node : 1);
  return true;
}

}  // namespace veldc::kit
