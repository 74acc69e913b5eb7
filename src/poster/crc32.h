#pragma once

#include <cstdint>

namespace veldc::poster {

// One byte of the reflected CRC-32 (polynomial 0xEDB88320). The caller chooses the
// start value and whether to invert the result.
uint32_t Crc32Update(uint8_t byte, uint32_t crc);

}  // namespace veldc::poster
