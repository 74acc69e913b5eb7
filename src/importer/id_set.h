#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The set of CHIT IDs already known to a merge. Seven digits give only ten million
// IDs, so one bit per possible ID (1.25 MB) is a perfect hash: every lookup and
// insertion is a single bit, however many IDs the stock files hold.

namespace veldc::importer {

class IdSet {
 public:
  IdSet();

  // True when the ID (exactly 7 digits) is in the set.
  bool Contains(std::string_view id) const;
  // Adds the ID (exactly 7 digits); false when it was already there.
  bool Insert(std::string_view id);
  // Adds the 7 characters at `seven` when they are an ID; false when they are not.
  bool AddIfId(const char* seven) {
    uint32_t n = 0;
    for (int i = 0; i < 7; ++i) {
      const unsigned digit = static_cast<unsigned char>(seven[i]) - unsigned{'0'};
      if (digit > 9) return false;
      n = n * 10 + digit;
    }
    bits_[n / 64] |= uint64_t{1} << (n % 64);
    return true;
  }
  // Adds every 7-character piece of the line (without its line end) that is an ID:
  // the first 7 characters, and any further 7 a reader taking 7 at a time would see.
  void InsertPiecesOf(std::string_view line);

 private:
  std::vector<uint64_t> bits_;
};

}  // namespace veldc::importer
