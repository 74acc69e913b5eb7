/*
 * Turns the difference between two snapshots of a caller's fields into log lines for the sysop.
 * WriteBackFieldsOf takes a snapshot from the control, WriteBackChanges compares two of them as
 * text and marks the carried fields, and WriteBackLogLines words each change. FieldsCarriedBy
 * gives what a kind's layout can hold, while the mask given to WriteBackChanges says what the file
 * did take; the wording depends on both.
 */
#include "door/kit/write_back_record.h"

namespace veldc::kit {
namespace {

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

// The values are matched to the members of WriteBackFields by position, so this order must follow
// the declaration order there.
WriteBackFields WriteBackFieldsOf(const KitControl& c) {
  return {c.SecurityLevel, c.SubscriptionDate, c.CallerGroup, c.CallerFlags, c.NetmailCredit};
}

void PutWriteBackFields(const WriteBackFields& f, KitControl* c) {
  c->SecurityLevel = f.securityLevel;
  c->SubscriptionDate = f.subscriptionDate;
  c->CallerGroup = f.group;
  c->CallerFlags = f.flags;
  c->NetmailCredit = f.netmailCredit;
}

// `fields` is a copy, so the caller's own record stays as it was; with `which` 0 it comes back
// unchanged.
WriteBackFields WithFields(WriteBackFields fields, const WriteBackFields& from, unsigned which) {
  if (which & kFieldLevel) fields.securityLevel = from.securityLevel;
  if (which & kFieldExpiry) fields.subscriptionDate = from.subscriptionDate;
  if (which & kFieldGroup) fields.group = from.group;
  if (which & kFieldFlags) fields.flags = from.flags;
  if (which & kFieldCredit) fields.netmailCredit = from.netmailCredit;
  return fields;
}

unsigned FieldsCarriedBy(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kExitInfoS:
      return kFieldLevel | kFieldGroup | kFieldFlags | kFieldCredit;
    case DropFileKind::kExitInfoQ:  // offset 393 is no group there; no expiry either
      return kFieldLevel | kFieldFlags | kFieldCredit;
    case DropFileKind::kExitInfoR1:
    case DropFileKind::kExitInfoR2:
      return kEveryWriteBackField;
    case DropFileKind::kDoorSysLong:
    case DropFileKind::kDoorSysWildcat:
      return kFieldLevel | kFieldExpiry;
    case DropFileKind::kChainTxt:
    case DropFileKind::kSfDoors:
      return kFieldLevel;
    // Other kinds, kLocal among them, carry nothing, so their changes are all left to be applied
    // by hand.
    default:
      return 0;
  }
}

std::vector<WriteBackChange> WriteBackChanges(const WriteBackFields& b, const WriteBackFields& a,
                                              unsigned carried) {
  std::vector<WriteBackChange> changes;
  // Compares the printed forms, so a field is listed only if its text differs. The order of the
  // calls below is the order of the log lines.
  auto add = [&](WriteBackField f, const char* name, std::string before, std::string after) {
    if (before != after) changes.push_back({name, before, after, (carried & f) != 0, f});
  };
  add(kFieldLevel, "security level", std::to_string(b.securityLevel),
      std::to_string(a.securityLevel));
  add(kFieldExpiry, "expiry", b.subscriptionDate.empty() ? "none" : b.subscriptionDate,
      a.subscriptionDate.empty() ? "none" : a.subscriptionDate);
  add(kFieldGroup, "group", std::to_string(b.group), std::to_string(a.group));
  add(kFieldFlags, "flags", FlagText(b.flags), FlagText(a.flags));
  add(kFieldCredit, "netmail credit", std::to_string(b.netmailCredit),
      std::to_string(a.netmailCredit));
  return changes;
}

std::vector<std::string> WriteBackLogLines(DropFileKind kind, const std::string& kindName,
                                           const std::vector<WriteBackChange>& changes,
                                           bool written, const std::string& byHand) {
  std::vector<std::string> lines;
  for (const WriteBackChange& c : changes) {
    const std::string what = c.field + " " + c.before + " -> " + c.after;
    std::string why;  // empty: the BBS has it from the file
    // The layout is consulted only for a field that was not carried: if the kind has a place for
    // it, the value was what did not fit. An expiry cleared under kDoorSysLong with mask 0 ends up
    // there.
    if (c.carried && !written)
      why = "the write-back failed";
    else if (!c.carried && kind == DropFileKind::kLocal)
      why = "no drop file";
    else if (!c.carried && (FieldsCarriedBy(kind) & c.bit) != 0)
      why = kindName + " cannot hold it";
    else if (!c.carried)
      why = "not in " + kindName;
    // Must follow the chain above, since an empty `why` still means the file took the value. It is
    // then filled in, so the line below can no longer choose "Wrote back to".
    if (!byHand.empty()) why = byHand + "; " + (why.empty() ? "written back to " + kindName : why);
    lines.push_back(why.empty() ? "Wrote back to " + kindName + ": " + what
                                : "Apply by hand (" + why + "): " + what);
  }
  return lines;
}

}  // namespace veldc::kit
