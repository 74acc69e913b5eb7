#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "door/kit/kit.h"

// What the door changed in the caller's BBS data, field by field, and whether the
// kind of drop file carries each field back to the BBS; the kit logs it when the door
// ends, so that a sysop whose BBS ignores the file (or lacks a field) can apply it.

namespace veldc::kit {

struct WriteBackFields {
  uint16_t securityLevel = 0;
  std::string subscriptionDate;
  uint16_t group = 0;
  std::array<uint8_t, 4> flags{};
  int32_t netmailCredit = 0;
};

WriteBackFields WriteBackFieldsOf(const KitControl& control);
// The control with these fields in place of its own.
void PutWriteBackFields(const WriteBackFields& fields, KitControl* control);

// The fields, one bit each.
enum WriteBackField : unsigned {
  kFieldLevel = 1,
  kFieldExpiry = 2,
  kFieldGroup = 4,
  kFieldFlags = 8,
  kFieldCredit = 16,
};
constexpr unsigned kEveryWriteBackField =
    kFieldLevel | kFieldExpiry | kFieldGroup | kFieldFlags | kFieldCredit;
// `fields` with only the bits of `which` taken from `from`.
WriteBackFields WithFields(WriteBackFields fields, const WriteBackFields& from, unsigned which);

// The fields each form of a kind has a place for, as its layout defines them.
unsigned FieldsCarriedBy(DropFileKind kind);

struct WriteBackChange {
  std::string field;  // "security level"
  std::string before;
  std::string after;
  bool carried = false;  // the drop file holds the field's new value
  unsigned bit = 0;      // its WriteBackField
};

// The fields that differ, in a fixed order; `carried` tells which of them the drop
// file holds (the write-back finds it out from the file itself).
std::vector<WriteBackChange> WriteBackChanges(const WriteBackFields& before,
                                              const WriteBackFields& after, unsigned carried);

// The log lines for the changes: "Wrote back to <kind>: security level 20 -> 50" for
// a carried field whose write succeeded, "Apply by hand (<why>): group 1 -> 3" for
// the others (the file has no such field, cannot hold the value, or the write failed).
// With `byHand` (why the changes do not reach the BBS by themselves) every change is
// to be applied by hand, and a written one says so too.
std::vector<std::string> WriteBackLogLines(DropFileKind kind, const std::string& kindName,
                                           const std::vector<WriteBackChange>& changes,
                                           bool written, const std::string& byHand = {});

}  // namespace veldc::kit
