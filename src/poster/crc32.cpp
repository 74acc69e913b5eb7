/*
 * Advances a reflected CRC-32 (polynomial 0xEDB88320) by one byte per call, using a table built at
 * compile time; the starting value and any final inversion are the caller's.
 */
#include "poster/crc32.h"

#include <array>

namespace veldc::poster {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Update(uint8_t byte, uint32_t crc) {
  return kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace veldc::poster
