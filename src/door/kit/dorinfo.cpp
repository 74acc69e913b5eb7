/*
 * Reads DORINFOx.DEF, which may stand alone or beside an EXITINFO.BBS. Values it lacks are left as
 * they were in the control and reported as gaps, so the caller can pass those on to the
 * EXITINFO.BBS reader.
 */
#include <cctype>

#include "door/kit/drop_formats.h"
#include "shared/caller_name.h"

namespace veldc::kit {
namespace {

// The number in "COM2" or "COM2:"; -1 without one.
long PortNumber(std::string_view line) {
  // Starting at the first digit skips "COM"; the -1 for no digit stays distinct from port 0, a
  // local caller.
  for (size_t i = 0; i < line.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(line[i]))) return NumberValue(line.substr(i));
  return -1;
}

}  // namespace

int DorinfoNode(char x) {
  if (x >= '1' && x <= '9') return x - '0';
  if (x == '0') return 10;
  // Lower case counts as well, since file names may come in either case: 'b' gives 12.
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
  if (up >= 'A' && up <= 'Z') return 11 + (up - 'A');
  return 0;
}

bool ParseDorinfo(const TextDropFile& f, int node, bool partialOk, KitControl* c,
                  DorinfoGaps* gaps) {
  // Alone the file must reach the minutes left (line 12); line 13 is often missing.
  if (!partialOk && f.LineCount() < 12) return false;
  auto line = [&](size_t n) { return TrimmedValue(f.Line(n)); };

  c->BbsName = CutText(line(1), kBbsNameLength);
  std::string name(line(7));
  if (!line(8).empty()) {
    name += ' ';
    name += line(8);
  }
  c->CallerName = shared::CallerName(name);
  c->CallerLocation = CutText(line(9), kLocationLength);

  long port = PortNumber(line(4));
  // No port number means it is unknown whether the caller is local, so Baud is not touched.
  gaps->baud = port < 0;
  if (port == 0) {
    c->Baud = 0;
  } else if (port > 0) {
    long speed = NumberValue(line(5));
    c->Baud = speed > 0 ? static_cast<uint32_t>(speed) : kUnknownRemoteBaud;
  }
  gaps->ansi = !HasNumber(line(10));
  if (!gaps->ansi) c->AnsiCapable = NumberValue(line(10)) != 0;
  // A missing level is kept as it was, but unlike the three gaps it is not reported.
  if (HasNumber(line(11))) c->SecurityLevel = ClampU16(NumberValue(line(11)));
  gaps->minutes = !HasNumber(line(12));
  if (!gaps->minutes) c->MinutesLeft = ClampI16(NumberValue(line(12)));
  c->NodeNumber = static_cast<uint16_t>(node > 0 ? node : 1);
  return true;
}

}  // namespace veldc::kit
