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

// What one merge leaves behind: the new stock records, the counts, each number given to onLine,
// and the lines set aside.
struct Merged {
  std::string records;
  ListCounts counts;
  std::vector<int> progress;
  std::string rejected;
};

// Writes the list to a file and merges it against a set that already holds the `known` IDs.
Merged Merge(const std::string& list, const std::vector<const char*>& known) {
  TempDir dir;
  std::string path = dir / "CHIT10.TXT";
  WriteFile(path, list);
  // Declared after the directory and so destroyed before it, which lets go of the file before its
  // directory is cleared away.
  File f;
  EXPECT_EQ(f.Open(path, {Access::kRead, Share::kDenyNone, Create::kNo}), 0);
  IdSet set;
  for (const char* id : known) set.Insert(id);
  Merged m;
  EXPECT_EQ(
      MergeList(
          f, &set, &m.records, &m.counts, [&](int n) { m.progress.push_back(n); }, &m.rejected),
      0);
  return m;
}

// Records come out with CR LF whatever the list used, and an open last line counts like a closed
// one. In the case with a repeated ID the first copy of 1000001 goes into the set, so the third
// line is read but not added: 3 read, 2 added.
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
    // A known or repeated ID is not a skipped line; it raises `read` and nothing else.
    EXPECT_EQ(m.counts.skipped, 0) << c.name;
  }
}

// The 8 lines read are 2 added, 1 blank and 5 skipped. " 1000002" is among the skipped because
// blanks are trimmed at the end of a line, not at its start.
TEST(ListMergeTest, LinesThatAreNoIdAreCountedAndSkipped) {
  Merged m = Merge(
      "1000001\r\n"
      "\r\n"          // blank
      "123456\r\n"    // too short
      "12345678\r\n"  // too long
      "12a4567\r\n"   // not digits
      " 1000002\r\n"  // leading blank
      " *USED*\r\n"   // a used mark copied from a stock file
      "1000003\r\n",
      {});
  EXPECT_EQ(m.records, "1000001\r\n1000003\r\n");
  EXPECT_EQ(m.counts.read, 8);
  EXPECT_EQ(m.counts.added, 2);
  // The blank line holds nothing; the other five are kept for the sysop.
  EXPECT_EQ(m.counts.skipped, 5);
  // Skipped lines come back unchanged and in list order, the leading blanks included.
  EXPECT_EQ(m.rejected, "123456\r\n12345678\r\n12a4567\r\n 1000002\r\n *USED*\r\n");
  // Every record is 9 bytes: the stock file keeps its fixed layout.
  EXPECT_EQ(m.records.size() % 9, 0u);
}

TEST(ListMergeTest, ProgressCountsEveryLineAfterItIsRead) {
  Merged m = Merge("1000001\r\nbad\r\n1000001\r\n", {});
  // The bad line and the repeated ID move the count on too, so the last number is the length of
  // the list.
  EXPECT_EQ(m.progress, (std::vector<int>{1, 2, 3}));
}

// A Ctrl-Z at the start of a line ends the list without counting that line, so the first case
// reads 1. Behind an ID it ends the list after that ID is merged, so the second reads 2. In the
// third, the ID after it is not looked at. That literal is split because \x1A would take the
// digits behind it as more hex.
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

// Lists written by other programs: every line end, blanks after the ID and a
// byte-order mark still give every ID; what is no ID is kept, never lost.
TEST(ListMergeTest, ListsFromOtherProgramsGiveEveryId) {
  // A list with bare CRs reaches MergeList as one line and is cut there. In "1000001\r1000002\r"
  // the last CR is the final character, so no empty line follows and 2 are read. In
  // "1000001\r\r1000002\r" the empty piece between the two CRs counts, which makes 3.
  struct Case {
    const char* name;
    std::string list;
    std::string records;
    int read, skipped;
    std::string rejected;
  } cases[] = {
      {"CR only", "1000001\r1000002\r1000003", "1000001\r\n1000002\r\n1000003\r\n", 3, 0, ""},
      {"CR only, closed", "1000001\r1000002\r", "1000001\r\n1000002\r\n", 2, 0, ""},
      {"CR, LF and CR LF mixed", "1000001\r1000002\n1000003\r\n1000004",
       "1000001\r\n1000002\r\n1000003\r\n1000004\r\n", 4, 0, ""},
      {"blank lines in CR form", "1000001\r\r1000002\r", "1000001\r\n1000002\r\n", 3, 0, ""},
      {"trailing blanks and tabs", "1000001 \r\n1000002\t\r\n1000003 \t ",
       "1000001\r\n1000002\r\n1000003\r\n", 3, 0, ""},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "1000001\r\n1000002\r\n",
       "1000001\r\n1000002\r\n", 2, 0, ""},
      {"a mark after the first line is no ID",
       "1000001\r\n\xEF\xBB\xBF"
       "1000002\r\n",
       "1000001\r\n", 2, 1,
       "\xEF\xBB\xBF"
       "1000002\r\n"},
      {"UTF-16 is kept, not lost",
       std::string("\xFF\xFE"
                   "1\0"
                   "0\0\r\0\n\0",
                   10),
       "", 3, 3,
       std::string("\xFF\xFE"
                   "1\0"
                   "0\0\r\n\0\r\n\0\r\n",
                   14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Merged m = Merge(c.list, {});
    // The byte-order mark is taken off the first line alone. On a later line it stays in front of
    // the digits, so that line is no ID and gives no record.
    EXPECT_EQ(m.records, c.records);
    EXPECT_EQ(m.counts.read, c.read);
    EXPECT_EQ(m.counts.skipped, c.skipped);
    // The UTF-16 list falls into three pieces: the 6 bytes before the CR, the zero byte between CR
    // and LF, and the one after the LF. Each gets a CR LF, so 6 + 1 + 1 bytes and three line ends
    // make 14. The lengths are given outright because the text holds zero bytes.
    EXPECT_EQ(m.rejected, c.rejected);
  }
}

}  // namespace
}  // namespace veldc::importer
