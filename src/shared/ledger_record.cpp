/*
 * Turns ledger headers and entries into byte images of fixed size and back. Encode starts from
 * zeroed bytes, so gaps between fields are zero, and puts each field at its offset; an entry ends
 * with a check sum over the bytes before it. Decode tests the bytes first and then reads the same
 * offsets, so the two directions must change together.
 */
#include "shared/ledger_record.h"

#include <algorithm>
#include <cstdio>

#include "shared/caller_text.h"
#include "shared/crc32.h"
#include "shared/record_bytes.h"

namespace veldc::shared {
namespace {

// The check sum fills the last four bytes of an entry, 124 to 127.
constexpr size_t kCheckAt = 124;

}  // namespace

const char* LedgerKindName(LedgerKind kind) {
  switch (kind) {
    case LedgerKind::kRedeem:
      return "redeem";
    case LedgerKind::kPurchase:
      return "purchase";
    case LedgerKind::kRefundRequest:
      return "refund request";
    case LedgerKind::kSysopEdit:
      return "sysop edit";
    case LedgerKind::kAccountAdded:
      return "account added";
    case LedgerKind::kAccountRemoved:
      return "account removed";
  }
  // Reached by a value outside the enum, such as one cast from a number.
  return "unknown";
}

uint32_t LedgerCrc(std::span<const uint8_t> bytes) {
  return ~Crc32Update(bytes, 0xFFFFFFFFu);
}

std::array<uint8_t, LedgerHeader::kSize> LedgerHeader::Encode() const {
  std::array<uint8_t, kSize> out{};
  std::copy(kSignature.begin(), kSignature.end(), out.begin());
  PutU16(out.data() + 8, version);
  PutU16(out.data() + 10, headerSize);
  PutU16(out.data() + 12, entrySize);
  return out;
}

bool LedgerHeader::Decode(std::span<const uint8_t> bytes, LedgerHeader* header) {
  if (bytes.size() < kSize || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
    return false;
  // Version and sizes are passed on unjudged; the append and the scan each decide which they can
  // handle.
  header->version = GetU16(bytes.data() + 8);
  header->headerSize = GetU16(bytes.data() + 10);
  header->entrySize = GetU16(bytes.data() + 12);
  return true;
}

std::array<uint8_t, LedgerEntry::kSize> LedgerEntry::Encode() const {
  std::array<uint8_t, kSize> out{};
  uint8_t* b = out.data();
  PutU16(b, static_cast<uint16_t>(kind));
  PutU16(b + 2, node);
  PutU16(b + 4, static_cast<uint16_t>(year));
  b[6] = static_cast<uint8_t>(month);
  b[7] = static_cast<uint8_t>(day);
  b[8] = static_cast<uint8_t>(hour);
  b[9] = static_cast<uint8_t>(minute);
  b[10] = static_cast<uint8_t>(second);
  b[11] = static_cast<uint8_t>(optionNumber);
  // The books are read on terminals and in spreadsheets: no control characters.
  PutText(b + 12, kNameSlot, WithoutControlCharacters(callerName));
  PutI32(b + 48, amount);
  PutI32(b + 52, balanceAfter);
  PutI32(b + 56, totalAfter);
  PutText(b + 60, kReferenceSlot, WithoutControlCharacters(reference));
  PutU16(b + 102, securityLevel);
  PutText(b + 104, kExpirySlot, expiry);
  PutU16(b + 114, group);
  std::copy(flags.begin(), flags.end(), b + 116);
  PutI32(b + 120, netmailCredit);
  // Must stay last: a field set after it would no longer match the sum.
  PutU32(b + kCheckAt, LedgerCrc(std::span<const uint8_t>(b, kCheckAt)));
  return out;
}

LedgerEntry::DecodeResult LedgerEntry::Decode(std::span<const uint8_t> bytes, LedgerEntry* e) {
  const uint8_t* b = bytes.data();
  // The length is tested first, since the sum is read at byte 124. Bytes past 128, which a larger
  // entry size brings, are neither summed nor read.
  if (bytes.size() < kSize || GetU32(b + kCheckAt) != LedgerCrc(bytes.first(kCheckAt)))
    return DecodeResult::kBadCheck;
  uint16_t kind = GetU16(b);
  // The bounds follow LedgerKind and must grow with it, or sound entries of a new kind are
  // reported as damaged. Up to here *e is untouched.
  if (kind < 1 || kind > 6) return DecodeResult::kBadKind;
  e->kind = static_cast<LedgerKind>(kind);
  e->node = GetU16(b + 2);
  e->year = GetU16(b + 4);
  e->month = b[6];
  e->day = b[7];
  e->hour = b[8];
  e->minute = b[9];
  e->second = b[10];
  e->optionNumber = b[11];
  e->callerName = GetText(b + 12, kNameSlot);
  e->amount = GetI32(b + 48);
  e->balanceAfter = GetI32(b + 52);
  e->totalAfter = GetI32(b + 56);
  e->reference = GetText(b + 60, kReferenceSlot);
  e->securityLevel = GetU16(b + 102);
  e->expiry = GetText(b + 104, kExpirySlot);
  e->group = GetU16(b + 114);
  std::copy_n(b + 116, 4, e->flags.begin());
  e->netmailCredit = GetI32(b + 120);
  return DecodeResult::kOk;
}

std::string LedgerEntry::When() const {
  char text[48];
  // Values are printed unchecked, with leading zeros: month 3, day 7 of 2024 begins "03-07-2024".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", month, day, year, hour, minute,
                second);
  return text;
}

}  // namespace veldc::shared
