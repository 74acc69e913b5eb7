#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/file.h"

// Reading a stock file or USED.ID from its start in large blocks. Almost every line is
// a fixed record of 7 characters and its line end; those are handed over where they
// lie in the block, without a copy and without a search for the line end. Any other
// line is handed over whole.

namespace veldc::shared {

constexpr size_t kScanBlock = 1 << 20;

// True when one of the first 7 bytes at p is a line feed (8 bytes must be readable).
inline bool LineFeedInFirstSeven(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Au;
    return ((x - 0x0101010101010101u) & ~x & 0x0080808080808080u) != 0;
  } else {
    return std::memchr(p, '\n', 7) != nullptr;
  }
}

// Calls onRecord(const char* seven, int64_t offset) for every line of exactly 7
// characters before a CR LF or LF line end, and onLine(std::string_view line, int64_t
// offset) for every other line, with its line feed (a last line may have none).
// offset is where the line starts. With wholeLines false, lines longer than a record
// are passed over without being kept, and onLine is not called for them. A callback
// returns false to end the scan early. 0, or the DOS code of a failed read.
template <bool wholeLines, typename OnRecord, typename OnLine>
int ScanRecords(platform::File& file, OnRecord&& onRecord, OnLine&& onLine,
                size_t blockSize = kScanBlock) {
  int rc = file.Seek(0);
  if (rc != 0) return rc;
  std::vector<char> buffer(blockSize);
  size_t begin = 0;  // the unread part of the buffer is [begin, end)
  size_t end = 0;
  int64_t base = 0;       // file offset of buffer[0]
  bool skipping = false;  // inside a long line that is not kept
  bool eof = false;
  for (;;) {
    for (;;) {
      const char* p = buffer.data() + begin;
      const size_t avail = end - begin;
      if (skipping) {
        const void* lf = std::memchr(p, '\n', avail);
        if (lf == nullptr) {
          if (eof) return 0;
          begin = end;
          break;
        }
        begin += static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
        skipping = false;
        continue;
      }
      if (avail >= 9 && p[8] == '\n' && p[7] == '\r' && !LineFeedInFirstSeven(p)) {
        if (!onRecord(p, base + static_cast<int64_t>(begin))) return 0;
        begin += 9;
        continue;
      }
      if (avail >= 8 && p[7] == '\n' && !LineFeedInFirstSeven(p)) {
        if (!onRecord(p, base + static_cast<int64_t>(begin))) return 0;
        begin += 8;
        continue;
      }
      const void* lf = std::memchr(p, '\n', avail);
      if (lf != nullptr) {
        size_t length = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
        if (wholeLines || length <= 9) {
          if (!onLine(std::string_view(p, length), base + static_cast<int64_t>(begin))) return 0;
        }
        begin += length;
        continue;
      }
      if (eof) {
        if (avail > 0 && (wholeLines || avail <= 9))
          onLine(std::string_view(p, avail), base + static_cast<int64_t>(begin));
        return 0;
      }
      // A line longer than any record is of no use to a reader of records.
      if (!wholeLines && avail > 9) {
        skipping = true;
        begin = end;
      }
      break;
    }
    // Keep the unfinished line, and read the next block behind it.
    size_t kept = end - begin;
    if (kept > 0 && begin > 0) std::memmove(buffer.data(), buffer.data() + begin, kept);
    base += static_cast<int64_t>(begin);
    begin = 0;
    end = kept;
    if (end == buffer.size()) buffer.resize(buffer.size() * 2);
    size_t got = 0;
    rc = file.Read(buffer.data() + end, buffer.size() - end, &got);
    if (rc != 0) return rc;
    if (got == 0) eof = true;
    end += got;
  }
}

}  // namespace veldc::shared
