/*
 * Checks the ledger on disk by writing it, through AppendLedgerEntries or as bytes laid out by
 * hand, and reading it back. The layout the tests rely on is a 32-byte header followed by 128-byte
 * entries, so entry n starts at 32 + (n - 1) * 128 unless the header gives other sizes. The cases
 * cover the field offsets, damaged and cut entries, files that must not be added to, later
 * versions, and several writers at once. The fixture gives each test its own directory object and
 * the append and read helpers; the last test needs no file.
 */
#include "shared/ledger_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "shared/record_bytes.h"
#include "test_support.h"

namespace veldc::shared {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// The total is set equal to the balance; a test that must tell the two apart sets totalAfter
// itself.
LedgerEntry Entry(const std::string& name, LedgerKind kind, int32_t amount, int32_t balance) {
  LedgerEntry e = StampedLedgerEntry(kind, name, 3);
  e.amount = amount;
  e.balanceAfter = balance;
  e.totalAfter = balance;
  e.reference = "1000001";
  return e;
}

// Waits while another writer holds the file, as the programs do.
LedgerOpener Waiting() {
  return [](std::string_view path, platform::OpenMode mode, platform::File* file) {
    for (int i = 0;; ++i) {
      int rc = file->Open(path, mode);
      // Only 5, the DOS code for access denied, is tried again; success and other errors return at
      // once. The limit lets a file that is never released fail the test after some 5000 waits of
      // 1 ms instead of hanging it.
      if (rc != 5 || i > 5000) return rc;
      platform::SleepMs(1);
    }
  };
}

class LedgerFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from `dir`, so it must stay declared after it: members are initialised in order of
  // declaration.
  std::string path = dir / "VELDCHIT.LED";

  // A failed ASSERT leaves only this helper, and the calling test runs on.
  void Append(const std::vector<LedgerEntry>& entries) {
    std::string error;
    ASSERT_TRUE(AppendLedgerEntries(PlainLedgerOpener(), path, entries, &error)) << error;
  }
  LedgerContents Read() {
    LedgerContents contents;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void.
    EXPECT_TRUE(ReadLedger(PlainLedgerOpener(), path, &contents, &error)) << error;
    return contents;
  }
};

TEST_F(LedgerFileTest, APurchaseEntryKeepsEveryFieldAtItsOffset) {
  LedgerEntry e = Entry("Jane Sample", LedgerKind::kPurchase, -20, 15);
  e.optionNumber = 2;
  e.reference = "Level 50 for a year";
  e.securityLevel = 50;
  e.expiry = "12-31-80";
  e.group = 3;
  e.flags = {0x81, 0, 0, 0x80};
  e.netmailCredit = 110;
  // Differs from the balance of 15, so that an exchange of the two fields at offsets 52 and 56
  // would show.
  e.totalAfter = 35;
  Append({e});

  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), LedgerHeader::kSize + LedgerEntry::kSize);
  EXPECT_EQ(bytes.substr(0, 8), "VDCLEDGR");
  const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(GetU16(h + 8), 1);
  EXPECT_EQ(GetU16(h + 10), 32);
  EXPECT_EQ(GetU16(h + 12), 128);
  // The first entry, straight after the header. The literal offsets below fix the file format: a
  // failure here means that ledgers already written would be misread.
  const uint8_t* b = h + 32;
  EXPECT_EQ(GetU16(b), 2);
  EXPECT_EQ(GetU16(b + 2), 3);
  EXPECT_EQ(b[11], 2);
  EXPECT_EQ(GetText(b + 12, 36), "Jane Sample");
  EXPECT_EQ(GetI32(b + 48), -20);
  EXPECT_EQ(GetI32(b + 52), 15);
  EXPECT_EQ(GetI32(b + 56), 35);
  EXPECT_EQ(GetText(b + 60, 41), "Level 50 for a year");
  EXPECT_EQ(GetU16(b + 102), 50);
  EXPECT_EQ(GetText(b + 104, 9), "12-31-80");
  EXPECT_EQ(GetI16(b + 114), 3);
  EXPECT_EQ(b[116], 0x81);
  EXPECT_EQ(b[119], 0x80);
  EXPECT_EQ(GetI32(b + 120), 110);
  // The check sum fills the last 4 of the 128 bytes and covers the 124 before it.
  EXPECT_EQ(GetU32(b + 124), LedgerCrc(std::span<const uint8_t>(b, 124)));

  LedgerContents c = Read();
  ASSERT_EQ(c.entries.size(), 1u);
  const LedgerEntry& r = c.entries[0].entry;
  EXPECT_EQ(c.entries[0].entryNumber, 1);
  EXPECT_EQ(r.kind, LedgerKind::kPurchase);
  EXPECT_EQ(r.reference, e.reference);
  EXPECT_EQ(r.expiry, e.expiry);
  EXPECT_EQ(r.flags, e.flags);
  EXPECT_EQ(r.netmailCredit, 110);
  EXPECT_EQ(r.When(), e.When());
}

TEST_F(LedgerFileTest, DamageIsReportedByEntryNumberAndTheRestIsRead) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> spoil;
    int64_t entry;
    const char* problem;
    size_t sound;
  };
  // The three entries make 32 + 3 * 128 = 416 bytes. Cutting 28 leaves 100 bytes of entry 3; the
  // flipped byte, 200, is offset 40 of entry 2, inside the name's slot. Either way two entries
  // remain sound.
  const Case cases[] = {
      {"last cut short", [](std::string* b) { b->resize(b->size() - 28); }, 3,
       "cut short: 100 of 128 bytes", 2},
      {"middle byte flipped", [](std::string* b) { (*b)[32 + 128 + 40] ^= 0x20; }, 2,
       "damaged: its check sum does not match", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The cases share one path, and Append would otherwise add to the file of the case before.
    std::filesystem::remove(path);
    Append({Entry("A", LedgerKind::kRedeem, 10, 10), Entry("B", LedgerKind::kRedeem, 25, 25),
            Entry("A", LedgerKind::kRedeem, 10, 20)});
    std::string bytes = ReadFile(path);
    k.spoil(&bytes);
    WriteFile(path, bytes);
    LedgerContents c = Read();
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0].entryNumber, k.entry);
    EXPECT_EQ(c.problems[0].what, k.problem);
    EXPECT_EQ(c.entries.size(), k.sound);
    // The count takes in the damaged or cut entry, so the numbers of the others do not shift.
    EXPECT_EQ(c.entryCount, 3);
  }
}

TEST_F(LedgerFileTest, AnAppendAfterACutEntryKeepsItInItsPlace) {
  Append({Entry("A", LedgerKind::kRedeem, 10, 10), Entry("A", LedgerKind::kRedeem, 25, 35)});
  std::string bytes = ReadFile(path);
  // Leaves 288 - 60 = 228 bytes, so entry 2 holds 68 of its 128.
  WriteFile(path, bytes.substr(0, bytes.size() - 60));
  Append({Entry("A", LedgerKind::kPurchase, -20, 15)});

  // The append has to fill the 60 missing bytes, so that the new entry starts at 288 as number 3.
  // Written straight after the cut, it would be out of step with the entry size. Entry 2 is still
  // reported as damaged.
  EXPECT_EQ(ReadFile(path).size(), LedgerHeader::kSize + 3 * LedgerEntry::kSize);
  LedgerContents c = Read();
  ASSERT_EQ(c.problems.size(), 1u);
  EXPECT_EQ(c.problems[0].entryNumber, 2);
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[1].entryNumber, 3);
  EXPECT_EQ(c.entries[1].entry.kind, LedgerKind::kPurchase);
}

TEST_F(LedgerFileTest, NeverWritesIntoAFileItCannotAddTo) {
  // A later version can be read, as a test below shows, but not added to: entries of 128 bytes
  // would break its spacing of 160.
  LedgerHeader later;
  later.version = 2;
  later.entrySize = 160;
  auto laterHeader = later.Encode();
  const std::string cases[] = {
      "some text that is not a ledger at all, longer than a header",
      "VDX",  // short, and not the start of a header
      std::string(laterHeader.begin(), laterHeader.end()),
  };
  for (const std::string& bytes : cases) {
    WriteFile(path, bytes);
    std::string error;
    EXPECT_FALSE(AppendLedgerEntries(PlainLedgerOpener(), path,
                                     {Entry("A", LedgerKind::kRedeem, 10, 10)}, &error));
    EXPECT_FALSE(error.empty());
    // A refusal must leave the file byte for byte as it was, without padding or a new header.
    EXPECT_EQ(ReadFile(path), bytes);
  }
}

TEST_F(LedgerFileTest, AHeaderCutShortWhenTheFileWasMadeIsWrittenAgain) {
  // The first 6 bytes of the "VDCLEDGR" mark, as an interrupted creation may leave them. Unlike
  // "VDX" above, this is a true beginning of a header, so the append may replace it.
  WriteFile(path, "VDCLED");
  Append({Entry("A", LedgerKind::kRedeem, 10, 10)});
  LedgerContents c = Read();
  EXPECT_TRUE(c.problems.empty());
  EXPECT_EQ(c.entries.size(), 1u);
}

TEST_F(LedgerFileTest, ALaterVersionWithLongerEntriesIsStillRead) {
  LedgerHeader later;
  later.version = 2;
  later.entrySize = 160;
  auto header = later.Encode();
  std::string bytes(header.begin(), header.end());
  for (int i = 1; i <= 2; ++i) {
    auto image = Entry("A", LedgerKind::kRedeem, 10, 10 * i).Encode();
    // Each entry is a known 128-byte image and 32 bytes this version knows nothing of. The reader
    // must step by the header's entry size: entry 2 starts at 32 + 160 = 192, and a step of 128
    // would land among the filler. The check sum still covers the known part only.
    bytes += std::string(image.begin(), image.end()) + std::string(32, 'x');
  }
  WriteFile(path, bytes);
  LedgerContents c = Read();
  EXPECT_EQ(c.version, 2);
  EXPECT_TRUE(c.problems.empty());
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[1].entry.balanceAfter, 20);
}

// A ledger many blocks long, of a later version whose header and entries are longer:
// every entry is seen once, in order and by its number, also those that straddle
// where one block of the reader ends, and damage is found wherever it lies.
TEST_F(LedgerFileTest, ALongLedgerIsReadWholeAcrossItsBlocks) {
  LedgerHeader later;
  later.version = 2;
  // Encode gives 32 bytes, and the 8 filler bytes added below make up the 40, so entries are found
  // only by going by the header's own size.
  later.headerSize = 40;
  later.entrySize = 160;
  auto header = later.Encode();
  std::string bytes(header.begin(), header.end());
  bytes += std::string(8, 'h');
  const int64_t count = 3000;
  for (int64_t i = 1; i <= count; ++i) {
    // The balance repeats the entry's number, which lets the callback below check that each entry
    // is reported under the right one.
    auto image = Entry("A", LedgerKind::kRedeem, 1, static_cast<int32_t>(i)).Encode();
    bytes += std::string(image.begin(), image.end()) + std::string(32, 'x');
  }
  // Takes in the first entry, two neighbours and one near the end. Entry 410 starts at 40 + 409 *
  // 160 = 65480 and so lies across byte 65536.
  const std::vector<int64_t> damaged = {1, 409, 410, 818, 2999};
  // Offset 20 falls in the name's slot, under the check sum.
  for (int64_t n : damaged) bytes[static_cast<size_t>(40 + (n - 1) * 160 + 20)] ^= 0x01;
  bytes += std::string(100, 'y');  // an entry cut short
  WriteFile(path, bytes);

  LedgerContents c;
  std::string error;
  std::vector<int64_t> seen;
  bool inOrder = true;
  ASSERT_TRUE(ScanLedger(
      PlainLedgerOpener(), path,
      [&](const NumberedLedgerEntry& n) {
        if (n.entry.balanceAfter != n.entryNumber) inOrder = false;
        seen.push_back(n.entryNumber);
      },
      &c, &error))
      << error;
  EXPECT_TRUE(inOrder);
  // ScanLedger hands the entries to the callback and does not collect them as well; the count and
  // the problems still arrive in `c`.
  EXPECT_TRUE(c.entries.empty());
  EXPECT_EQ(c.entryCount, count + 1);
  // 3000 - 5 = 2995 sound entries; the cut one at the end, number 3001, is a sixth problem and
  // never reaches the callback.
  ASSERT_EQ(seen.size(), static_cast<size_t>(count) - damaged.size());
  // Strictly rising numbers also rule out an entry seen twice.
  for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]);
  ASSERT_EQ(c.problems.size(), damaged.size() + 1);
  for (size_t i = 0; i < damaged.size(); ++i) EXPECT_EQ(c.problems[i].entryNumber, damaged[i]);
  EXPECT_EQ(c.problems.back().entryNumber, count + 1);
  EXPECT_EQ(c.problems.back().what, "cut short: 100 of 160 bytes");
  // ReadLedger, which does collect entries, must find the same number of them.
  EXPECT_EQ(Read().entries.size(), seen.size());
}

// No file exists at the start, so the threads also compete to create it and its header. Each
// append opens the file anew, and the waiting opener is there for when another thread holds it.
TEST_F(LedgerFileTest, WritersAtOnceAppendWholeEntriesOnly) {
  constexpr int kWriters = 8;
  constexpr int kEach = 40;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // `w` is captured by value because the loop changes it while the threads run. The fixture's
    // path is shared, and stays valid since all threads are joined before the test ends.
    writers.emplace_back([&, w] {
      for (int i = 1; i <= kEach; ++i) {
        std::string error;
        EXPECT_TRUE(AppendLedgerEntries(
            Waiting(), path,
            {Entry("Writer " + std::to_string(w), LedgerKind::kRedeem, 10, 10 * i)}, &error))
            << error;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  LedgerContents c = Read();
  EXPECT_TRUE(c.problems.empty());
  ASSERT_EQ(c.entries.size(), static_cast<size_t>(kWriters * kEach));
  for (int w = 0; w < kWriters; ++w) {
    auto mine = LedgerEntriesOf(c, "Writer " + std::to_string(w));
    ASSERT_EQ(mine.size(), static_cast<size_t>(kEach));
    // Entries of different writers may mix in any order, but each writer's own must keep theirs:
    // 10, 20, up to 400.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(mine[i].entry.balanceAfter, 10 * (i + 1));
  }
}

TEST_F(LedgerFileTest, AMissingLedgerIsEmpty) {
  // Read itself expects success, so a missing file counts as no error and is told apart only by
  // `exists`.
  LedgerContents c = Read();
  EXPECT_FALSE(c.exists);
  EXPECT_TRUE(c.entries.empty());
  EXPECT_TRUE(c.problems.empty());
}

TEST(SysopLedgerEntryTest, TheAmountIsTheChangeOfBalance) {
  // The balance goes from 40 to 25, hence -15; the 50 is stored as the total and plays no part in
  // the amount.
  LedgerEntry e = SysopLedgerEntry(LedgerKind::kSysopEdit, "Jane Sample", 40, 25, 50);
  EXPECT_EQ(e.amount, -15);
  EXPECT_EQ(e.balanceAfter, 25);
  EXPECT_EQ(e.totalAfter, 50);
  EXPECT_EQ(e.callerName, "Jane Sample");
}

}  // namespace
}  // namespace veldc::shared
