/*
 * Reads DOOR.SYS, whose layouts differ in length and are told apart by their lines.
 * ClassifyDoorSys decides the form first, and ParseDoorSys uses it to refuse a file under 19 lines
 * and to skip the late fields of a short one. ReadDropFile classifies the same text again to
 * record which kind it read.
 */
#include <cctype>

#include "door/kit/drop_formats.h"
#include "shared/ascii.h"
#include "shared/caller_name.h"

namespace veldc::kit {
namespace {

using shared::EqualsIgnoringCase;

constexpr size_t kLongFormLines = 52;

}  // namespace

DoorSysForm ClassifyDoorSys(const TextDropFile& f) {
  size_t lines = f.LineCount();
  if (lines < 19) return DoorSysForm::kUnusable;
  if (lines < kLongFormLines) return DoorSysForm::kShort;
  for (size_t n = kLongFormLines + 1; n <= lines; ++n)
    if (!TrimmedValue(f.Line(n)).empty()) return DoorSysForm::kWildcat;
  return DoorSysForm::kLong;
}

bool ParseDoorSys(const TextDropFile& f, KitControl* c) {
  DoorSysForm form = ClassifyDoorSys(f);
  if (form == DoorSysForm::kUnusable) return false;
  auto line = [&](size_t n) { return TrimmedValue(f.Line(n)); };

  std::string_view port = line(1);
  size_t digit = port.find_first_of("0123456789");
  // The first number in the port name decides: "COM0:" and a name without digits are local,
  // "COM2:" is remote.
  bool local = digit == std::string_view::npos || NumberValue(port.substr(digit)) == 0;
  long speed = NumberValue(line(2));
  c->Baud = local ? 0 : speed > 0 ? static_cast<uint32_t>(speed) : kUnknownRemoteBaud;
  long node = NumberValue(line(4));
  c->NodeNumber = static_cast<uint16_t>(node > 0 && node < 65536 ? node : 1);
  c->CallerName = shared::CallerName(line(10));
  c->CallerLocation = CutText(line(11), kLocationLength);
  c->VoicePhone = CutText(line(12), kPhoneLength);
  c->DataPhone = CutText(line(13), kPhoneLength);
  c->SecurityLevel = ClampU16(NumberValue(line(15)));
  long minutes = NumberValue(line(19));
  long seconds = NumberValue(line(18));
  if (minutes == 0 && seconds != 0) minutes = seconds / 60;
  c->MinutesLeft = ClampI16(minutes);
  std::string_view graphics = line(20);
  while (!graphics.empty() && graphics.front() == ' ') graphics.remove_prefix(1);
  c->RipCapable = EqualsIgnoringCase(graphics, "RIP");
  c->AnsiCapable = EqualsIgnoringCase(graphics, "GR") || c->RipCapable;
  c->SubscriptionDate = KitDate(line(25));
  c->UserNumber = UserNumberValue(line(26));
  if (form != DoorSysForm::kShort) {
    c->BirthDate = KitDate(line(32));
    c->CallerHandle = CutText(line(36), kNameLength);
  }
  return true;
}

}  // namespace veldc::kit
