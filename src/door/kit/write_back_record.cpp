#include "door/kit/write_back_record.h"

namespace veldc::kit {
namespace {

enum Field : unsigned { kLevel = 1, kExpiry = 2, kGroup = 4, kFlags = 8, kCredit = 16 };

unsigned CarriedBy(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kExitInfoQ:
      return kLevel | kExpiry | kFlags | kCredit;
    case DropFileKind::kExitInfoS:
    case DropFileKind::kExitInfoR1:
    case DropFileKind::kExitInfoR2:
      return kLevel | kExpiry | kGroup | kFlags | kCredit;
    case DropFileKind::kDoorSysLong:
    case DropFileKind::kDoorSysWildcat:
      return kLevel | kExpiry;
    case DropFileKind::kChainTxt:
    case DropFileKind::kSfDoors:
      return kLevel;
    default:
      return 0;
  }
}

// "A1-----8 B-------" style: each flag set's eight flags, flag 1 first.
std::string FlagText(const std::array<uint8_t, 4>& flags) {
  std::string text;
  for (int set = 0; set < 4; ++set) {
    if (set > 0) text += ' ';
    text += static_cast<char>('A' + set);
    text += ':';
    for (int bit = 0; bit < 8; ++bit) text += (flags[set] >> bit) & 1 ? 'X' : '-';
  }
  return text;
}

}  // namespace

WriteBackFields WriteBackFieldsOf(const KitControl& c) {
  return {c.SecurityLevel, c.SubscriptionDate, c.CallerGroup, c.CallerFlags, c.NetmailCredit};
}

std::vector<WriteBackChange> WriteBackChanges(DropFileKind kind, const WriteBackFields& b,
                                              const WriteBackFields& a) {
  const unsigned carried = CarriedBy(kind);
  std::vector<WriteBackChange> changes;
  auto add = [&](Field f, const char* name, std::string before, std::string after) {
    if (before != after) changes.push_back({name, before, after, (carried & f) != 0});
  };
  add(kLevel, "security level", std::to_string(b.securityLevel), std::to_string(a.securityLevel));
  add(kExpiry, "expiry", b.subscriptionDate.empty() ? "none" : b.subscriptionDate,
      a.subscriptionDate.empty() ? "none" : a.subscriptionDate);
  add(kGroup, "group", std::to_string(b.group), std::to_string(a.group));
  add(kFlags, "flags", FlagText(b.flags), FlagText(a.flags));
  add(kCredit, "netmail credit", std::to_string(b.netmailCredit), std::to_string(a.netmailCredit));
  return changes;
}

std::vector<std::string> WriteBackLogLines(DropFileKind kind, const std::string& kindName,
                                           const std::vector<WriteBackChange>& changes,
                                           bool written, const std::string& byHand) {
  std::vector<std::string> lines;
  for (const WriteBackChange& c : changes) {
    const std::string what = c.field + " " + c.before + " -> " + c.after;
    std::string why;  // empty: the BBS has it from the file
    if (c.carried && !written)
      why = "the write-back failed";
    else if (!c.carried)
      why = kind == DropFileKind::kLocal ? "no drop file" : "not in " + kindName;
    if (!byHand.empty()) why = byHand + "; " + (why.empty() ? "written back to " + kindName : why);
    lines.push_back(why.empty() ? "Wrote back to " + kindName + ": " + what
                                : "Apply by hand (" + why + "): " + what);
  }
  return lines;
}

}  // namespace veldc::kit
