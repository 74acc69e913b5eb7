/*
 * Text moves between strings and fixed slots without stepping past the slot's end.
 */
#include "shared/record_bytes.h"

#include <cstring>

namespace veldc::shared {

std::string GetText(const uint8_t* p, size_t slot) {
  size_t n = 0;
  while (n < slot && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

void PutText(uint8_t* p, size_t slot, std::string_view text) {
  if (slot == 0) return;
  // One byte stays for the NUL: a 7-byte slot takes at most 6 characters.
  size_t n = text.size() < slot - 1 ? text.size() : slot - 1;
  std::memcpy(p, text.data(), n);
  p[n] = 0;
}

}  // namespace veldc::shared
