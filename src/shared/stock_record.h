#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// ACTIVE10.DAT and ACTIVE25.DAT: one 9-byte line per CHIT ID, the 7 characters and
// CR LF; a redeemed ID is overwritten in place with the used mark.

namespace veldc::shared {

constexpr size_t kChitIdLength = 7;
constexpr std::string_view kUsedMark = " *USED*";
constexpr std::string_view kLineEnd = "\r\n";

struct StockRecord {
  static constexpr size_t kSize = 9;
  std::string id;  // the 7 characters: an ID, or the used mark

  bool IsUsed() const { return id == kUsedMark; }
  // The 9 bytes of the line (the text cut or blank-padded to 7 characters).
  std::array<char, kSize> Encode() const;
};

// True for exactly 7 decimal digits.
bool IsChitId(std::string_view text);

// A line of a stock file, list or USED.ID without its line end (CR LF, LF, CR or none).
std::string_view WithoutLineEnd(std::string_view line);

}  // namespace veldc::shared
