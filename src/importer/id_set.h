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
  // Adds every 7-character piece of the line (without its line end) that is an ID:
  // the first 7 characters, and any further 7 a reader taking 7 at a time would see.
  void InsertPiecesOf(std::string_view line);

 private:
  std::vector<uint64_t> bits_;
};

}  // namespace veldc::importer
