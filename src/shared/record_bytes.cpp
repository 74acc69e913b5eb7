/*
 * Copies text out of and into fixed-size slots: reading accepts a slot filled to its last byte,
 * while writing gives that byte up for the NUL.
 */
#include "shared/record_bytes.h"

#include <cstring>

namespace veldc::shared {

std::string GetText(const uint8_t* p, size_t slot) {
  const void* nul = std::memchr(p, 0, slot);
  const size_t n =
      nul == nullptr ? slot : static_cast<size_t>(static_cast<const uint8_t*>(nul) - p);
  return std::string(reinterpret_cast<const char*>(p), n);
}

void PutText(uint8_t* p, size_t slot, std::string_view text) {
  // Without this, slot - 1 would wrap to the largest size_t.
  if (slot == 0) return;
  size_t n = text.size() < slot - 1 ? text.size() : slot - 1;
  std::memcpy(p, text.data(), n);
  p[n] = 0;
}

}  // namespace veldc::shared
