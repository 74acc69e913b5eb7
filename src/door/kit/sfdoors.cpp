/*
 * Turns the fixed, numbered lines of a text drop file into the kit's caller record.
 */
#include "door/kit/drop_formats.h"
#include "shared/caller_name.h"

namespace veldc::kit {

bool ParseSfDoors(const TextDropFile& f, KitControl* c) {
  // Through line 11, the security level.
  if (f.LineCount() < 11) return false;
  auto line = [&](size_t n) { return TrimmedValue(f.Line(n)); };

  c->CallerName = shared::CallerName(line(2));
  c->UserNumber = UserNumberValue(line(1));
  long speed = NumberValue(line(5));
  c->Baud = speed > 0 ? static_cast<uint32_t>(speed) : 0;
  c->MinutesLeft = ClampI16(NumberValue(line(7)));
  c->AnsiCapable = TrueValue(line(10));
  c->SecurityLevel = ClampU16(NumberValue(line(11)));
  long node = NumberValue(line(24));
  c->NodeNumber = static_cast<uint16_t>(node > 0 && node < 65536 ? node : 1);
  c->VoicePhone = CutText(line(31), kPhoneLength);
  c->DataPhone = c->VoicePhone;
  c->CallerLocation = CutText(line(32), kLocationLength);
  return true;
}

}  // namespace veldc::kit
