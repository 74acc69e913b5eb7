/*
 * Converts text to and from fields of max + 1 bytes, cutting it at max both ways.
 */
#include "poster/length_prefixed.h"

#include <cstring>

namespace veldc::poster {

std::string GetLengthPrefixed(const uint8_t* field, size_t max) {
  size_t n = field[0] < max ? field[0] : max;
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

void PutLengthPrefixed(uint8_t* field, size_t max, std::string_view text) {
  size_t n = text.size() < max ? text.size() : max;
  std::memset(field, 0, max + 1);
  // The length has one byte, so max must not exceed 255.
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, text.data(), n);
}

}  // namespace veldc::poster
