#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The reflected CRC-32 (polynomial 0xEDB88320) that JAM, Ezycom and the ledger use.
// The caller chooses the start value and whether to invert the result.

namespace veldc::shared {

// Entry i: the CRC of the byte i; table k + 1 advances table k by one zero byte,
// so that eight bytes are taken in one step.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeCrc32Tables() {
  Crc32Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

inline constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();

// One byte.
inline uint32_t Crc32Update(uint8_t byte, uint32_t crc) {
  return kCrc32Tables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// The bytes in order, eight at a time where it can.
uint32_t Crc32Update(std::span<const uint8_t> bytes, uint32_t crc);

}  // namespace veldc::shared
