// Reads served from a read-ahead block give what reading the file itself gives.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "poster/dos_file.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

struct Read {
  bool ok;
  uint16_t error;
  size_t records;
  std::string bytes;
};

// Seeks to the record and reads `count` records, as a driver walking the file does:
// copied, or (inPlace) where the file's block holds them.
Read ReadAt(DosFile& f, uint32_t record, size_t count, bool wantCount, bool inPlace = false) {
  std::string buffer(count * f.RecordSize(), '\0');
  const auto* at = reinterpret_cast<const uint8_t*>(buffer.data());
  Read r{};
  size_t* records = wantCount ? &r.records : nullptr;
  r.ok = SeekRecord(f, record) && (inPlace ? ReadInPlace(f, buffer.data(), count, &at, records)
                                           : ReadWithRetry(f, buffer.data(), count, records));
  r.error = LastError();
  const size_t size = wantCount ? r.records * f.RecordSize() : buffer.size();
  if (r.ok) r.bytes.assign(reinterpret_cast<const char*>(at), size);
  return r;
}

DosFile Opened(const std::string& path, size_t recordSize) {
  DosFile f;
  AssignFile(f, path);
  f.SetOpenMode(0x40);
  EXPECT_TRUE(TryReset(f, recordSize));
  return f;
}

TEST(ReadAheadTest, ReadsGiveTheFilesBytesAcrossBlocksAndAtTheEnd) {
  TempDir dir;
  const std::string path = dir / "msghdr.bbs";
  std::string bytes;
  for (int i = 0; i < 7003; ++i) bytes += static_cast<char>('A' + i * 7 % 26);
  testing::WriteFile(path, bytes);  // 1000 records of 7 and a piece of one

  DosFile plain = Opened(path, 7);
  DosFile ahead = Opened(path, 7);
  DosFile inPlace = Opened(path, 7);
  // Small blocks, so that reads straddle their ends.
  ASSERT_TRUE(ahead.SetReadAhead(64));
  ASSERT_TRUE(inPlace.SetReadAhead(64));
  std::mt19937 rng(3);
  for (int i = 0; i < 5000; ++i) {
    // Mostly the next records, as a walk reads them; now and then a jump or a long read.
    const uint32_t record = static_cast<uint32_t>(rng() % 4 == 0 ? rng() % 1010 : i % 1005);
    const size_t count = rng() % 10 == 0 ? 10 + rng() % 20 : 1 + rng() % 8;
    const bool wantCount = rng() % 2 == 0;
    const Read want = ReadAt(plain, record, count, wantCount);
    for (DosFile* f : {&ahead, &inPlace}) {
      const Read got = ReadAt(*f, record, count, wantCount, f == &inPlace);
      const std::string at = std::to_string(record) + " x " + std::to_string(count) +
                             (f == &inPlace ? " in place" : "");
      ASSERT_EQ(got.ok, want.ok) << at;
      ASSERT_EQ(got.error, want.error) << at;
      ASSERT_EQ(got.records, want.records) << at;
      ASSERT_EQ(got.bytes, want.bytes) << at;
    }
    // The position after the read is where the file's own read leaves it.
    char next[3][7];
    size_t n[3] = {};
    const bool read = ReadWithRetry(plain, next[0], 1, &n[0]);
    ASSERT_EQ(ReadWithRetry(ahead, next[1], 1, &n[1]), read);
    ASSERT_EQ(ReadWithRetry(inPlace, next[2], 1, &n[2]), read);
    for (int k = 1; k < 3; ++k) {
      ASSERT_EQ(n[k], n[0]);
      ASSERT_EQ(std::string(next[k], n[k] * 7), std::string(next[0], n[0] * 7));
    }
  }
}

// A list that runs while another program adds to the base sees what was added, and an
// open afterwards sees every change.
TEST(ReadAheadTest, WhatOthersWriteIsSeenPastTheBlockAndAfterTheNextOpen) {
  TempDir dir;
  const std::string path = dir / "area.jhr";
  testing::WriteFile(path, "0123456789");
  DosFile f = Opened(path, 1);
  ASSERT_TRUE(f.SetReadAhead(1024));
  EXPECT_EQ(ReadAt(f, 0, 4, false).bytes, "0123");
  testing::WriteFile(path, "abcdefghijklmn");  // rewritten and grown by another program
  EXPECT_EQ(ReadAt(f, 10, 4, true).bytes, "klmn");
  ASSERT_TRUE(TryReset(f, 1));
  EXPECT_EQ(ReadAt(f, 0, 4, false).bytes, "abcd");
}

}  // namespace
}  // namespace veldc::poster
