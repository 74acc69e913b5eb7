#include "shared/crc32.h"

namespace veldc::shared {

uint32_t Crc32Update(std::span<const uint8_t> bytes, uint32_t crc) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  const Crc32Tables& t = kCrc32Tables;
  for (; n >= 8; n -= 8, p += 8) {
    // The bytes are taken one by one, so that the order is the same on every host.
    const uint32_t low =
        crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = Crc32Update(*p, crc);
  return crc;
}

}  // namespace veldc::shared
