#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/setup_record.h"

// What the record holds that the door or the poster cannot use, found before Save.

namespace veldc::setup {

// The values a number field may hold.
struct NumberRange {
  long low;
  long high;
  bool Holds(long value) const { return value >= low && value <= high; }
};

// The message base types the programs know: exactly one of them, or none (read as
// Hudson).
bool MessageBaseTypeKnown(uint16_t type);
// "Hudson Message Base " and the like, or "unknown (N)".
std::string MessageBaseTypeText(uint16_t type);

// The area numbers a base of the type takes (1-200 Hudson, 1-999 EzyCom); a base
// without areas, or of a type no program knows, any number the field can show.
NumberRange AreaRange(uint16_t type);
bool TypeUsesArea(uint16_t type);
constexpr NumberRange kMinutesRange{0, 9999};
constexpr NumberRange kSecondsRange{0, 9999};
constexpr NumberRange kSurchargeRange{0, 99999};

struct SetupProblem {
  // A value outside its field's range (a damaged file): Save waits until it is put
  // right. Otherwise something that will not work, which the sysop may save anyway.
  bool mustCorrect = false;
  std::string text;  // one line of at most 70 columns
};

// Every problem of the record, the ones to correct first.
std::vector<SetupProblem> CheckSetup(const shared::SetupRecord& record);

}  // namespace veldc::setup
