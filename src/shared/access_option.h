#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// ACCESS.DAT: the sysop's upgrade options, 103 bytes each, no header.

namespace veldc::shared {

struct AccessOption {
  static constexpr size_t kSize = 103;
  static constexpr size_t kDescriptionSlot = 61;
  static constexpr size_t kMaxDescription = 40;
  static constexpr int kSlots = 10;  // the setup keeps ten; the door loads at most ten used ones

  std::string Description;                // empty: an unused slot
  int32_t NewSecurity = 0;                // 0: no level change; the door uses the low 16 bits
  std::array<uint8_t, 4> FlagSettings{};  // flag sets A to D; bit 0 is flag 1
  int32_t Cost = 0;                       // whole dollars
  int32_t NetmailAward = 0;
  int32_t Months = 0;  // 0: expiry unchanged
  int32_t Group = 0;   // 0: group unchanged; low 16 bits used

  std::array<uint8_t, kSize> Image{};  // carries the reserved bytes 85 to 102

  bool Used() const { return !Description.empty(); }

  static AccessOption Decode(std::span<const uint8_t> bytes);
  std::array<uint8_t, kSize> Encode() const;
};

}  // namespace veldc::shared
