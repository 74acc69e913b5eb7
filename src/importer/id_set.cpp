/*
 * Maps an ID's decimal value straight to one bit, so text and number insertions share the same
 * vector.
 */
#include "importer/id_set.h"

#include "shared/stock_record.h"

namespace veldc::importer {
namespace {

constexpr uint32_t kIdCount = 10'000'000;

// Checks nothing: the characters must be digits, which InsertPiecesOf ensures through IsChitId.
uint32_t Number(std::string_view id) {
  uint32_t n = 0;
  for (char c : id) n = n * 10 + static_cast<uint32_t>(c - '0');
  return n;
}

}  // namespace

IdSet::IdSet() : bits_((kIdCount + 63) / 64, 0) {}

bool IdSet::Contains(std::string_view id) const {
  uint32_t n = Number(id);
  // 1000002 is bit 2 of word 15625.
  return (bits_[n / 64] >> (n % 64) & 1) != 0;
}

bool IdSet::Insert(std::string_view id) {
  return InsertNumber(Number(id));
}

void IdSet::InsertPiecesOf(std::string_view line) {
  for (size_t at = 0; at + shared::kChitIdLength <= line.size(); at += shared::kChitIdLength) {
    std::string_view piece = line.substr(at, shared::kChitIdLength);
    if (shared::IsChitId(piece)) Insert(piece);
  }
}

}  // namespace veldc::importer
