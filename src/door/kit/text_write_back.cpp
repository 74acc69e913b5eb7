/*
 * Puts a changed security level and expiry date into the lines of a text drop file.
 * PatchTextDropFile picks the lines by kind and returns true only if a line was replaced; a value
 * that already matches, or a line the file lacks, is left alone.
 */
#include <cstdio>

#include "door/kit/drop_formats.h"

namespace veldc::kit {
namespace {

constexpr size_t kDoorSysLevelLine = 15;
constexpr size_t kDoorSysExpiryLine = 25;
constexpr size_t kLevelLine = 11;  // CHAIN.TXT and SFDOORS.DAT

// The level into its line unless the line already reads that number.
bool SetLevel(TextDropFile* f, size_t n, uint16_t level) {
  if (!f->HasLine(n)) return false;
  std::string_view old = TrimmedValue(f->Line(n));
  // Compared as numbers, so another spelling of the same level is not rewritten.
  if (HasNumber(old) && NumberValue(old) == level) return false;
  return f->Replace(n, std::to_string(level));
}

}  // namespace

// Keeps the separator and year width of the original: 06-30-101 over 01/31/1999 becomes
// 06/30/2001. Returns an empty string if kitDate can't be parsed.
std::string DoorSysDate(const std::string& kitDate, std::string_view original) {
  DateParts d;
  if (!ParseDate(kitDate, &d)) return {};
  DateParts was;
  bool known = ParseDate(original, &was);
  char separator = known ? was.separator : '/';
  int year = d.year % 100;
  char out[32];
  if (known && was.yearDigits == 4) {
    // A three-digit year counts from 1900, so 101 gives 19 + 1 = 20. Two digits split at 80: 79 is
    // 2079, 80 is 1980.
    int century = d.yearDigits == 3   ? 19 + d.year / 100
                  : d.yearDigits == 4 ? d.year / 100
                  : year < 80         ? 20
                                      : 19;
    std::snprintf(out, sizeof out, "%02d%c%02d%c%02d%02d", d.month, separator, d.day, separator,
                  century, year);
  } else {
    std::snprintf(out, sizeof out, "%02d%c%02d%c%02d", d.month, separator, d.day, separator, year);
  }
  return out;
}

bool PatchTextDropFile(DropFileKind kind, const KitControl& c, TextDropFile* f) {
  switch (kind) {
    case DropFileKind::kDoorSysLong:
    case DropFileKind::kDoorSysWildcat: {
      bool changed = SetLevel(f, kDoorSysLevelLine, c.SecurityLevel);
      if (!c.SubscriptionDate.empty() && f->HasLine(kDoorSysExpiryLine)) {
        std::string_view old = TrimmedValue(f->Line(kDoorSysExpiryLine));
        std::string date = DoorSysDate(c.SubscriptionDate, old);
        // Replace stands left of the ||, so it runs even when the level has already set changed.
        if (!date.empty() && KitDate(old) != KitDate(date))
          changed = f->Replace(kDoorSysExpiryLine, date) || changed;
      }
      return changed;
    }
    case DropFileKind::kChainTxt:
    case DropFileKind::kSfDoors:
      return SetLevel(f, kLevelLine, c.SecurityLevel);
    default:
      return false;
  }
}

}  // namespace veldc::kit
