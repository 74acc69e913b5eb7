/*
 * Builds and recognises the fixed lines of the stock files.
 */
#include "shared/stock_record.h"

namespace veldc::shared {

std::array<char, StockRecord::kSize> StockRecord::Encode() const {
  std::array<char, kSize> out;
  // "123" becomes "123" and four blanks; the constant width lets a line be overwritten in place.
  for (size_t i = 0; i < kChitIdLength; ++i) out[i] = i < id.size() ? id[i] : ' ';
  out[7] = '\r';
  out[8] = '\n';
  return out;
}

bool IsChitId(std::string_view text) {
  if (text.size() != kChitIdLength) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Strips the whole run of trailing CR and LF characters: "1234567\r\r\n" gives "1234567".
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace veldc::shared
