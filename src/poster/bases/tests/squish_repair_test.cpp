// What a writer that died half way leaves, made by hand from the files before and
// after a save, and what the next writer makes of it under the lock.

#include <cctype>
#include <ostream>

#include "squish_fixture.h"

namespace veldc::poster {
namespace {

using namespace squish;
struct Files {
  std::string sqd, sqi;
};

// Before: messages 1 and 2. After: message 3 saved as well.
struct Damage {
  const char* name;
  // Builds the damaged files from the two states.
  Files (*make)(const Files& before, const Files& after);
  std::vector<int32_t> numbers;  // after the next post, which is the last one
  std::vector<std::string> texts;
  int repairs;  // what the next writer found to repair
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

std::string HeaderOf(const std::string& sqd) {
  return sqd.substr(0, 256);
}

const Damage kDamages[] = {
    // The new frame is written and linked, the base header is not: never saved.
    {"linked but not committed",
     [](const Files& b, const Files& a) {
       return Files{HeaderOf(b.sqd) + a.sqd.substr(256), b.sqi};
     },
     {1, 2, 3},
     {"one\r", "two\r", "next\r"},
     1},
    // The frame is written where nothing points to it yet.
    {"written but not linked",
     [](const Files& b, const Files& a) {
       return Files{b.sqd + a.sqd.substr(b.sqd.size()), b.sqi};
     },
     {1, 2, 3},
     {"one\r", "two\r", "next\r"},
     0},
    // Committed, the index not written: the message keeps the number the save gave
    // it, the only one free between message 2 and the base header's next number.
    {"committed, index not written",
     [](const Files& b, const Files& a) {
       return Files{a.sqd, b.sqi};
     },
     {1, 2, 3, 4},
     {"one\r", "two\r", "three\r", "next\r"},
     1},
    // The index write stopped inside the new entry.
    {"index ends in part of an entry",
     [](const Files& b, const Files& a) {
       return Files{a.sqd, a.sqi.substr(0, b.sqi.size() + 5)};
     },
     {1, 2, 3, 4},
     {"one\r", "two\r", "three\r", "next\r"},
     1},
};

class SquishDamageTest : public SquishFixture, public ::testing::WithParamInterface<Damage> {};

TEST_P(SquishDamageTest, TheNextWriterRepairsWhatADeadWriterLeft) {
  const Damage& d = GetParam();
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"one"}), 0);
  ASSERT_EQ(Post(*area, "All", {"two"}), 0);
  const Files before{Bytes("sqd"), Bytes("sqi")};
  ASSERT_EQ(Post(*area, "All", {"three"}), 0);
  const Files after{Bytes("sqd"), Bytes("sqi")};
  area->Close();

  const Files damaged = d.make(before, after);
  testing::WriteFile(Location() + ".sqd", damaged.sqd);
  testing::WriteFile(Location() + ".sqi", damaged.sqi);
  auto next = Opened();
  ASSERT_EQ(Post(*next, "All", {"next"}), 0) << d.name;
  EXPECT_EQ(next->Repairs(), d.repairs) << d.name;
  EXPECT_EQ(CheckSquishBase(Location()), "") << d.name;
  EXPECT_EQ(Numbers(), d.numbers) << d.name;
  std::vector<std::string> texts;
  for (const SquishMessage& m : Messages()) texts.push_back(m.text);
  EXPECT_EQ(texts, d.texts) << d.name;
  // A sound base is left alone.
  ASSERT_EQ(Post(*next, "All", {"after"}), 0) << d.name;
  EXPECT_EQ(next->Repairs(), d.repairs) << d.name;
}

INSTANTIATE_TEST_SUITE_P(States, SquishDamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

using SquishRepairTest = SquishFixture;

// A free frame half taken out of the free chain: the forward link skips it, the back
// link still names it. The next writer puts the chain right before it reuses a frame.
TEST_F(SquishRepairTest, AFreeChainWithAStaleBackLinkIsPutRightBeforeReuse) {
  auto area = Created();
  for (const char* text : {"aaaaaaaaaa", "one", "bbbbbbbbbb", "two", "cccccccccc", "three"})
    ASSERT_EQ(Post(*area, "All", {text}), 0);
  // Free the three long ones: the free chain runs 1, 3, 5.
  for (int32_t number : {1, 3, 5}) {
    area->FindFrom(number);
    area->Delete();
    ASSERT_EQ(area->LastErrorCode(), 0);
  }
  ASSERT_EQ(CheckSquishBase(Location()), "");
  const uint32_t first = area->Header().firstFree;
  std::string sqd = Bytes("sqd");
  const uint32_t middle = U32(sqd, first + 4);
  const uint32_t last = U32(sqd, middle + 4);
  area->Close();
  // The first frame's next link skips the middle one; the last still points back at it.
  SetU32("sqd", first + 4, last);
  ASSERT_NE(CheckSquishBase(Location()), "");

  auto next = Opened();
  ASSERT_EQ(Post(*next, "All", {"short"}), 0);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_GE(next->Repairs(), 1);
  std::vector<std::string> texts;
  for (const SquishMessage& m : Messages()) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"one\r", "two\r", "three\r", "short\r"}));
  // The frame the half-done unlink left out is never handed out again.
  EXPECT_NE(next->CurrentFrameOffset(), middle);
}

// A message the index lost between numbers it cannot be told from (one of two free
// ones, as message 2 was deleted) gets a new number rather than a guessed one.
TEST_F(SquishRepairTest, AMessageWhoseNumberCannotBeToldGetsANewOne) {
  auto area = Created();
  for (const char* text : {"one", "two", "three"}) ASSERT_EQ(Post(*area, "All", {text}), 0);
  area->FindFrom(2);
  area->Delete();
  ASSERT_EQ(area->LastErrorCode(), 0);
  area->Close();
  testing::WriteFile(Location() + ".sqi", Bytes("sqi").substr(0, kIndexEntrySize));
  auto next = Opened();
  ASSERT_EQ(Post(*next, "All", {"next"}), 0);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 4, 5}));
  std::vector<std::string> texts;
  for (const SquishMessage& m : Messages()) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"one\r", "three\r", "next\r"}));
}

// Message numbers a damaged base header or index gives: numbers start at 1 and go
// out as positive 32-bit numbers; a base that has none left refuses the post.
struct Numbering {
  const char* name;
  int messages;                  // posted before the damage
  uint32_t nextUid;              // written into the base header
  bool dropIndex;                // the index file emptied as well
  uint32_t lastUid;              // written into the last index entry; 0: left alone
  uint16_t save;                 // what the next post returns
  std::vector<int32_t> numbers;  // the base's numbers after it
};

void PrintTo(const Numbering& n, std::ostream* os) {
  *os << n.name;
}

const Numbering kNumberings[] = {
    {"empty base whose next number is 0", 0, 0, false, 0, 0, {1}},
    {"next number 0 and the index lost", 2, 0, true, 0, 0, {1, 2, 3}},
    {"next number beyond the positive ones", 1, 0x80000000u, false, 0, kSquishNoNumber, {1}},
    {"last index entry at the highest number", 1, 2, false, 0xFFFFFFFFu, kSquishNoNumber, {-1}},
};

class SquishNumberingTest : public SquishFixture,
                            public ::testing::WithParamInterface<Numbering> {};

TEST_P(SquishNumberingTest, ADamagedNextNumberNeverGivesOutZeroOrWraps) {
  const Numbering& n = GetParam();
  auto area = Created();
  for (int i = 0; i < n.messages; ++i) ASSERT_EQ(Post(*area, "All", {"old"}), 0);
  area->Close();
  SetU32("sqd", kBhNextUid, n.nextUid);
  if (n.dropIndex) testing::WriteFile(Location() + ".sqi", "");
  if (n.lastUid != 0) SetU32("sqi", (n.messages - 1) * kIndexEntrySize + 4, n.lastUid);
  const std::string sqd = Bytes("sqd");

  auto next = Opened();
  EXPECT_EQ(Post(*next, "All", {"new"}), n.save) << n.name;
  next->Close();
  EXPECT_EQ(Numbers(), n.numbers) << n.name;
  if (n.save != 0) {
    EXPECT_NE(SquishCodeText(n.save), nullptr);
    // Nothing of the refused post reached the data file.
    EXPECT_EQ(Bytes("sqd").size(), sqd.size()) << n.name;
  } else {
    EXPECT_EQ(CheckSquishBase(Location()), "") << n.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SquishNumberingTest, ::testing::ValuesIn(kNumberings),
                         [](const ::testing::TestParamInfo<Numbering>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace veldc::poster
