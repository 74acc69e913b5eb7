#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The set of CHIT IDs already known to a merge. Seven digits give only ten million
// IDs, so one bit per possible ID (1.25 MB) is a perfect hash: every lookup and
// insertion is a single bit, however many IDs the stock files hold.

namespace veldc::importer {

class IdSet {
 public:
  IdSet();

  // The number of the 7 characters at `seven` when they are all digits, else -1.
  // 8 bytes must be readable (a record always has its line end behind the ID).
  static int32_t RecordNumber(const char* seven) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t word = 0;
      std::memcpy(&word, seven, 8);
      // The 7 characters behind a leading '0', as the 8 digits of one word.
      const uint64_t x = word << 8 | 0x30;
      if ((x & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u ||
          ((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u)
        return -1;
      uint64_t v = x - 0x3030303030303030u;
      v = v * 10 + (v >> 8);  // pairs of digits
      v = ((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
           ((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
          32;
      return static_cast<int32_t>(v);
    } else {
      int32_t n = 0;
      for (int i = 0; i < 7; ++i) {
        const unsigned digit = static_cast<unsigned char>(seven[i]) - unsigned{'0'};
        if (digit > 9) return -1;
        n = n * 10 + static_cast<int32_t>(digit);
      }
      return n;
    }
  }

  // True when the ID (exactly 7 digits) is in the set.
  bool Contains(std::string_view id) const;
  // Adds the ID (exactly 7 digits); false when it was already there.
  bool Insert(std::string_view id);
  // Adds the ID of that number (0 to 9 999 999); false when it was already there.
  bool InsertNumber(uint32_t n) {
    const uint64_t mask = uint64_t{1} << (n % 64);
    uint64_t& word = bits_[n / 64];
    if ((word & mask) != 0) return false;
    word |= mask;
    return true;
  }
  // Adds the 7 characters at `seven` when they are an ID (8 bytes readable); false
  // when they are not.
  bool AddIfId(const char* seven) {
    const int32_t n = RecordNumber(seven);
    if (n < 0) return false;
    bits_[static_cast<uint32_t>(n) / 64] |= uint64_t{1} << (static_cast<uint32_t>(n) % 64);
    return true;
  }
  // Adds every 7-character piece of the line (without its line end) that is an ID:
  // the first 7 characters, and any further 7 a reader taking 7 at a time would see.
  void InsertPiecesOf(std::string_view line);

 private:
  std::vector<uint64_t> bits_;
};

}  // namespace veldc::importer
