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

// Seeks to the record and reads `count` records, as a driver walking the file does.
Read ReadAt(DosFile& f, uint32_t record, size_t count, bool wantCount) {
  std::string buffer(count * f.RecordSize(), '\0');
  Read r{};
  r.ok = SeekRecord(f, record) &&
         ReadWithRetry(f, buffer.data(), count, wantCount ? &r.records : nullptr);
  r.error = LastError();
  buffer.resize(wantCount ? r.records * f.RecordSize() : buffer.size());
  r.bytes = r.ok ? buffer : "";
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
  ASSERT_TRUE(ahead.SetReadAhead(64));  // a small block, so that reads straddle its ends
  std::mt19937 rng(3);
  for (int i = 0; i < 5000; ++i) {
    // Mostly the next records, as a walk reads them; now and then a jump or a long read.
    const uint32_t record = static_cast<uint32_t>(rng() % 4 == 0 ? rng() % 1010 : i % 1005);
    const size_t count = rng() % 10 == 0 ? 10 + rng() % 20 : 1 + rng() % 8;
    const bool wantCount = rng() % 2 == 0;
    const Read want = ReadAt(plain, record, count, wantCount);
    const Read got = ReadAt(ahead, record, count, wantCount);
    ASSERT_EQ(got.ok, want.ok) << record << " x " << count;
    ASSERT_EQ(got.error, want.error) << record << " x " << count;
    ASSERT_EQ(got.records, want.records) << record << " x " << count;
    ASSERT_EQ(got.bytes, want.bytes) << record << " x " << count;
    // The position after the read is where the file's own read leaves it.
    char nextWant[7], nextGot[7];
    size_t n1 = 0, n2 = 0;
    ASSERT_EQ(ReadWithRetry(plain, nextWant, 1, &n1), ReadWithRetry(ahead, nextGot, 1, &n2));
    ASSERT_EQ(n1, n2);
    ASSERT_EQ(std::string(nextWant, n1 * 7), std::string(nextGot, n2 * 7));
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
