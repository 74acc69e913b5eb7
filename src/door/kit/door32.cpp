/*
 * Reads DOOR32.SYS in two independent ways: Door32LineOf takes the connection from the first two
 * lines, ParseDoor32 needs nine lines and fills the caller's data.
 */
#include "door/kit/drop_formats.h"
#include "shared/caller_name.h"

namespace veldc::kit {

Door32Line Door32LineOf(const TextDropFile& f) {
  Door32Line line;
  line.commType = static_cast<int>(NumberValue(f.Line(1)));
  // -1 marks a missing number, because 0 would read as a real handle.
  line.handle = HasNumber(f.Line(2)) ? static_cast<int>(NumberValue(f.Line(2))) : -1;
  return line;
}

bool ParseDoor32(const TextDropFile& f, KitControl* c) {
  // Through line 9, the time left.
  if (f.LineCount() < 9) return false;
  auto line = [&](size_t n) { return TrimmedValue(f.Line(n)); };

  long speed = NumberValue(line(3));
  c->Baud = NumberValue(line(1)) == 0 ? 0
            : speed > 0               ? static_cast<uint32_t>(speed)
                                      : kUnknownRemoteBaud;
  c->CallerName = shared::CallerName(line(6).empty() ? line(7) : line(6));
  c->CallerHandle = CutText(line(7), kNameLength);
  c->UserNumber = UserNumberValue(line(5));
  c->SecurityLevel = ClampU16(NumberValue(line(8)));
  long minutes = NumberValue(line(9));
  // WWIV writes seconds here.
  if (line(4).substr(0, 4) == "WWIV") minutes /= 60;
  // Clamped after the division: 36000 seconds give 600 minutes, but clamped first they would give
  // 32767 / 60 = 546.
  c->MinutesLeft = ClampI16(minutes);
  long emulation = NumberValue(line(10));
  // RIP (3) counts as ANSI too, and so does AVATAR (2).
  c->AnsiCapable = emulation >= 1;
  c->AvatarCapable = emulation == 2;
  c->RipCapable = emulation == 3;
  long node = NumberValue(line(11));
  c->NodeNumber = static_cast<uint16_t>(node > 0 && node < 65536 ? node : 1);
  return true;
}

}  // namespace veldc::kit
