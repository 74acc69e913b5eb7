#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// VELDCHIT.USR: one 46-byte record per caller, no header.

namespace veldc::shared {

struct AccountRecord {
  static constexpr size_t kSize = 46;
  static constexpr size_t kNameSlot = 36;
  static constexpr int32_t kMaxRecords = 30000;  // the door adds no record beyond this

  std::string name;         // exactly as the BBS knows the caller, at most 35 characters
  int32_t balance = 0;      // whole dollars the caller can spend
  int32_t total = 0;        // whole dollars ever credited from CHIT IDs
  uint16_t deleteMark = 0;  // non-zero: the account editor drops it when it saves

  std::array<uint8_t, kSize> Image{};  // carries the bytes after the name's NUL

  static AccountRecord Decode(std::span<const uint8_t> bytes);
  std::array<uint8_t, kSize> Encode() const;
};

}  // namespace veldc::shared
