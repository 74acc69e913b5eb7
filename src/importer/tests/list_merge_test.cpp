// Merging one list: which lines become stock records, and how they are counted.

#include "importer/list_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer/id_set.h"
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

struct Merged {
  std::string records;
  ListCounts counts;
  std::vector<int> progress;
};

Merged Merge(const std::string& list, const std::vector<const char*>& known) {
  TempDir dir;
  std::string path = dir / "CHIT10.TXT";
  WriteFile(path, list);
  File f;
  EXPECT_EQ(f.Open(path, {Access::kRead, Share::kDenyNone, Create::kNo}), 0);
  IdSet set;
  for (const char* id : known) set.Insert(id);
  Merged m;
  EXPECT_EQ(MergeList(f, &set, &m.records, &m.counts, [&](int n) { m.progress.push_back(n); }), 0);
  return m;
}

TEST(ListMergeTest, IdsAreComparedWithoutTheirLineEnds) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<const char*> known;
    std::string records;
    int read, added;
  } cases[] = {
      {"CR LF", "1000001\r\n1000002\r\n", {}, "1000001\r\n1000002\r\n", 2, 2},
      {"LF only", "1000001\n1000002\n", {}, "1000001\r\n1000002\r\n", 2, 2},
      {"last line open", "1000001\r\n1000002", {}, "1000001\r\n1000002\r\n", 2, 2},
      {"known, CR LF", "1000001\r\n", {"1000001"}, "", 1, 0},
      {"known, LF", "1000001\n", {"1000001"}, "", 1, 0},
      {"known, no end", "1000001", {"1000001"}, "", 1, 0},
      {"twice in the list, mixed ends",
       "1000001\n1000002\r\n1000001",
       {},
       "1000001\r\n1000002\r\n",
       3,
       2},
      {"empty list", "", {}, "", 0, 0},
  };
  for (const Case& c : cases) {
    Merged m = Merge(c.list, c.known);
    EXPECT_EQ(m.records, c.records) << c.name;
    EXPECT_EQ(m.counts.read, c.read) << c.name;
    EXPECT_EQ(m.counts.added, c.added) << c.name;
    EXPECT_EQ(m.counts.skipped, 0) << c.name;
  }
}

TEST(ListMergeTest, LinesThatAreNoIdAreCountedAndSkipped) {
  Merged m = Merge(
      "1000001\r\n"
      "\r\n"          // blank
      "123456\r\n"    // too short
      "12345678\r\n"  // too long
      "12a4567\r\n"   // not digits
      " 1000002\r\n"  // leading blank
      "1000002 \r\n"  // trailing blank
      " *USED*\r\n"   // a used mark copied from a stock file
      "1000003\r\n",
      {});
  EXPECT_EQ(m.records, "1000001\r\n1000003\r\n");
  EXPECT_EQ(m.counts.read, 9);
  EXPECT_EQ(m.counts.added, 2);
  EXPECT_EQ(m.counts.skipped, 7);
  // Every record is 9 bytes: the stock file keeps its fixed layout.
  EXPECT_EQ(m.records.size() % 9, 0u);
}

TEST(ListMergeTest, ProgressCountsEveryLineAfterItIsRead) {
  Merged m = Merge("1000001\r\nbad\r\n1000001\r\n", {});
  EXPECT_EQ(m.progress, (std::vector<int>{1, 2, 3}));
}

TEST(ListMergeTest, ControlZEndsTheList) {
  struct Case {
    std::string list;
    std::string records;
    int read;
  } cases[] = {
      {"1000001\r\n\x1A", "1000001\r\n", 1},
      {"1000001\r\n1000002\x1A", "1000001\r\n1000002\r\n", 2},
      {"1000001\r\n\x1A"
       "1000002\r\n",
       "1000001\r\n", 1},
  };
  for (const Case& c : cases) {
    Merged m = Merge(c.list, {});
    EXPECT_EQ(m.records, c.records);
    EXPECT_EQ(m.counts.read, c.read);
    EXPECT_EQ(m.counts.skipped, 0);
  }
}

}  // namespace
}  // namespace veldc::importer
