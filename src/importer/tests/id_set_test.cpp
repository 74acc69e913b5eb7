// The set of known IDs and the chunked line reader that feeds it.

#include "importer/id_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer/known_ids.h"
#include "importer/line_reader.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::importer {
namespace {

using platform::Access;
using platform::Create;
using platform::File;
using platform::Share;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

TEST(IdSetTest, InsertReportsWhetherTheIdWasNew) {
  IdSet set;
  // Both ends of the 7-digit range, and 63 and 64, which lie on either side of a multiple of 64,
  // where a set packed into 64-bit words would change words.
  for (const char* id : {"0000000", "9999999", "1234567", "0000064", "0000063"}) {
    EXPECT_FALSE(set.Contains(id)) << id;
    EXPECT_TRUE(set.Insert(id)) << id;
    EXPECT_TRUE(set.Contains(id)) << id;
    EXPECT_FALSE(set.Insert(id)) << id;
  }
  // Numbers next to inserted ones, which a wrong bit or word position would report as present.
  EXPECT_FALSE(set.Contains("0000001"));
  EXPECT_FALSE(set.Contains("9999998"));
  EXPECT_FALSE(set.Contains("0000065"));
}

TEST(IdSetTest, PiecesOfALineAreTheSevenCharacterRunsADoorCouldMatch) {
  // Pieces start at 0, 7, 14 and so on, not at each character: the 14-digit line gives 1234567 and
  // 7654321 but not 2345677, which starts at 1. A piece with a letter, such as 12a4567, is dropped
  // without losing the piece after it.
  struct Case {
    const char* line;
    std::vector<const char*> known;
    std::vector<const char*> unknown;
  } cases[] = {
      {"1234567", {"1234567"}, {}},
      {" *USED*", {}, {}},
      {"123456", {}, {"0123456", "1234560"}},
      // A door reading 7 characters at a time sees both halves of a run-together pair.
      {"12345677654321", {"1234567", "7654321"}, {"2345677"}},
      {"12345678", {"1234567"}, {"2345678"}},
      {"12a45671234567", {"1234567"}, {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    IdSet set;
    set.InsertPiecesOf(c.line);
    for (const char* id : c.known) EXPECT_TRUE(set.Contains(id)) << c.line << " / " << id;
    for (const char* id : c.unknown) EXPECT_FALSE(set.Contains(id)) << c.line << " / " << id;
  }
}

// The word-at-a-time reading of a record's ID against every 7-digit number, and
// against every byte that is no digit at every position.
TEST(IdSetTest, RecordNumberReadsEverySevenDigitsAndNothingElse) {
  char record[8] = {'0', '0', '0', '0', '0', '0', '0', '\r'};
  int32_t mismatches = 0;
  for (int32_t n = 0; n < 10'000'000; ++n) {
    // Counted here and checked once after the loop, so a broken reader gives one failure instead
    // of up to ten million.
    if (IdSet::RecordNumber(record) != n) ++mismatches;
    // Adds one to the number as text: a digit that passes '9' becomes '0' and the carry moves
    // left, so 0000199 turns into 0000200.
    for (int i = 6; i >= 0 && ++record[i] > '9'; --i) record[i] = '0';
  }
  EXPECT_EQ(mismatches, 0);
  for (int at = 0; at < 7; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte >= '0' && byte <= '9') continue;
      char id[8] = {'9', '9', '9', '9', '9', '9', '9', '\n'};
      id[at] = static_cast<char>(byte);
      EXPECT_EQ(IdSet::RecordNumber(id), -1) << "byte " << byte << " at " << at;
    }
  }
}

// Copies each line into a string of its own, so the result does not depend on how long the
// reader's view stays valid. The end is reported apart from the lines, which is why an empty file
// gives an empty vector.
std::vector<std::string> ReadLines(const std::string& path, size_t chunk) {
  File f;
  EXPECT_EQ(f.Open(path, {Access::kRead, Share::kDenyNone, Create::kNo}), 0);
  LineReader reader(f, chunk);
  std::vector<std::string> lines;
  for (;;) {
    std::string_view line;
    bool atEnd = false;
    EXPECT_EQ(reader.Next(&line, &atEnd), 0);
    if (atEnd) return lines;
    lines.emplace_back(line);
  }
}

TEST(LineReaderTest, LinesKeepTheirEndsAcrossChunkBoundaries) {
  TempDir dir;
  std::string path = dir / "LIST.TXT";
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"1234567\r\n", {"1234567\r\n"}},
      {"1234567\r\n7654321", {"1234567\r\n", "7654321"}},
      {"a\nbb\n\nccccccccccccccccc\r\nd", {"a\n", "bb\n", "\n", "ccccccccccccccccc\r\n", "d"}},
      {"\n\n", {"\n", "\n"}},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.bytes);
    // Chunks of 1, 3 and 4 bytes cut inside lines, 64 KB takes each text whole. With chunks of 4,
    // the 9 bytes of "1234567\r\n" are cut between CR and LF.
    for (size_t chunk : {1, 3, 4, 64 * 1024}) {
      EXPECT_EQ(ReadLines(path, chunk), c.lines) << "chunk " << chunk << " of [" << c.bytes << "]";
    }
  }
}

TEST(KnownIdsTest, LoadsEveryLineWhateverItsLineEnd) {
  TempDir dir;
  std::string path = dir / "ACTIVE10.DAT";
  // The IDs end at CR LF, LF, a lone CR and the end of the file, with a used mark between them
  // that must not stop the load.
  WriteFile(path, "1000001\r\n *USED*\r\n1000002\n1000003\r1000004");
  File f;
  ASSERT_EQ(f.Open(path, {Access::kRead, Share::kDenyNone, Create::kNo}), 0);
  ASSERT_EQ(f.SeekToEnd(), 0);  // loading starts from the beginning wherever the file stands
  IdSet set;
  ASSERT_EQ(LoadKnownIds(f, &set), 0);
  for (const char* id : {"1000001", "1000002", "1000003", "1000004"})
    EXPECT_TRUE(set.Contains(id)) << id;
}

}  // namespace
}  // namespace veldc::importer
