// The CRC-32 taken eight bytes at a time gives what one byte at a time gives.

#include "shared/crc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldc::shared {
namespace {

TEST(Crc32Test, EightAtATimeMatchesOneAtATimeAtEveryLengthAndStart) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(~Crc32Update(check, 0xFFFFFFFFu), 0xCBF43926u);  // the published check value

  std::vector<uint8_t> bytes(300);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (size_t start = 0; start < 8; ++start) {
    for (size_t length = 0; start + length <= bytes.size(); ++length) {
      for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        uint32_t one = seed;
        for (size_t i = 0; i < length; ++i) one = Crc32Update(bytes[start + i], one);
        ASSERT_EQ(Crc32Update(std::span<const uint8_t>(bytes.data() + start, length), seed), one)
            << "start " << start << " length " << length;
      }
    }
  }
}

}  // namespace
}  // namespace veldc::shared
