#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// VELDCHIT.LED, the money ledger: a 32-byte header, then one 128-byte entry for every
// change of a caller's balance, appended and never rewritten. Little-endian.
//
// Header: 0 signature "VDCLEDGR" (8), 8 version (16-bit), 10 header size (16-bit),
// 12 entry size (16-bit), 14..31 zero. A reader takes the sizes from the header, so
// that a later version may add fields after the ones below.
//
// Entry: 0 kind (16-bit), 2 node (16-bit), 4 year (16-bit), 6 month, 7 day, 8 hour,
// 9 minute, 10 second, 11 option number (1-10 for a purchase, else 0), 12 caller name
// (36, NUL-terminated), 48 amount (32-bit signed: + credit, - debit), 52 balance after,
// 56 total credited after, 60 reference (41, NUL-terminated: the ID, the option's
// description or a note), 101 zero, 102 security level after (16-bit), 104 expiry
// after ("MM-DD-YY", 9, NUL-terminated), 113 zero, 114 group after (16-bit signed),
// 116 flags A-D after (4), 120 netmail credit after (32-bit signed), 124 CRC-32 of
// bytes 0-123. The BBS fields (102-123) are filled in by purchases only.

namespace veldc::shared {

inline constexpr std::string_view kLedgerFileName = "VELDCHIT.LED";

enum class LedgerKind : uint16_t {
  kRedeem = 1,
  kPurchase = 2,
  kRefundRequest = 3,
  kSysopEdit = 4,
  kAccountAdded = 5,
  kAccountRemoved = 6,
};

// "redeem", "purchase", ...; "unknown" for other values.
const char* LedgerKindName(LedgerKind kind);

struct LedgerHeader {
  static constexpr size_t kSize = 32;
  static constexpr uint16_t kVersion = 1;
  static constexpr std::string_view kSignature = "VDCLEDGR";

  uint16_t version = kVersion;
  uint16_t headerSize = kSize;
  uint16_t entrySize = 128;

  std::array<uint8_t, kSize> Encode() const;
  // False when the bytes do not start with the signature.
  static bool Decode(std::span<const uint8_t> bytes, LedgerHeader* header);
};

struct LedgerEntry {
  static constexpr size_t kSize = 128;
  static constexpr size_t kNameSlot = 36;
  static constexpr size_t kReferenceSlot = 41;
  static constexpr size_t kExpirySlot = 9;

  LedgerKind kind = LedgerKind::kRedeem;
  uint16_t node = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int optionNumber = 0;
  std::string callerName;
  int32_t amount = 0;
  int32_t balanceAfter = 0;
  int32_t totalAfter = 0;
  std::string reference;
  uint16_t securityLevel = 0;
  std::string expiry;
  uint16_t group = 0;
  std::array<uint8_t, 4> flags{};
  int32_t netmailCredit = 0;

  std::array<uint8_t, kSize> Encode() const;

  enum class DecodeResult { kOk, kBadCheck, kBadKind };
  // Reads an entry image of at least kSize bytes.
  static DecodeResult Decode(std::span<const uint8_t> bytes, LedgerEntry* entry);

  // "MM-DD-YYYY HH:MM:SS".
  std::string When() const;
};

// CRC-32 (reflected, polynomial 0xEDB88320, started at all ones, inverted at the end).
uint32_t LedgerCrc(std::span<const uint8_t> bytes);

}  // namespace veldc::shared
