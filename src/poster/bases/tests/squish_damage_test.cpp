// A base of two messages damaged by another program, a crash or a bad disk, then a
// post: the messages the damage left whole read back unchanged, no number is used
// twice, no two frames share bytes, and the new one reads back whole; or the post is
// refused and nothing changes.

#include <cctype>
#include <ostream>

#include "platform/dos_error.h"
#include "read_only_child.h"
#include "squish_fixture.h"

namespace veldc::poster {
namespace {

using namespace squish;

struct Files {
  std::string sqd, sqi;
};

struct Damage {
  const char* name;
  void (*make)(Files& f, uint32_t first, uint32_t second);  // the two frames' offsets
  uint16_t save;
  std::vector<std::string> texts;  // after a post that went in
  std::vector<int32_t> numbers;
  bool whole = false;  // no damage at all
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

void Put32(std::string& bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
}

const Damage kDamages[] = {
    {"no damage",
     [](Files&, uint32_t, uint32_t) {},
     0,
     {"one\r", "two\r", "next\r"},
     {1, 2, 3},
     true},
    // Message 2's entry is made again, with its number: the only one free between
    // message 1 and the next number the base header gives.
    {"index one entry short",
     [](Files& f, uint32_t, uint32_t) { f.sqi.resize(12); },
     0,
     {"one\r", "two\r", "next\r"},
     {1, 2, 3}},
    {"message count high",
     [](Files& f, uint32_t, uint32_t) { Put32(f.sqd, kBhNumMsgs, 9); },
     0,
     {"one\r", "two\r", "next\r"},
     {1, 2, 3}},
    // The last-frame field at message 1: the chain goes on over message 2, which the
    // index lists and the header counts.
    {"last frame field at the first frame",
     [](Files& f, uint32_t first, uint32_t) { Put32(f.sqd, kBhLastFrame, first); },
     0,
     {"one\r", "two\r", "next\r"},
     {1, 2, 3}},
    {"first frame field at the second frame",
     [](Files& f, uint32_t, uint32_t second) { Put32(f.sqd, kBhFirstFrame, second); },
     0,
     {"one\r", "two\r", "next\r"},
     {1, 2, 3}},
    {"index entry past the data file's end",
     [](Files& f, uint32_t, uint32_t) {
       Put32(f.sqi, 12, static_cast<uint32_t>(f.sqd.size() + 100));
     },
     0,
     {"one\r", "two\r", "next\r"},
     {1, 2, 3}},
    // Damage inside the committed chain: the new frame would go where message 2 is.
    {"data file cut", [](Files& f, uint32_t, uint32_t) { f.sqd.resize(f.sqd.size() - 10); },
     kSquishDamaged},
    {"frame id zeroed", [](Files& f, uint32_t, uint32_t second) { Put32(f.sqd, second, 0); },
     kSquishDamaged},
    {"chain broken after the first frame",
     [](Files& f, uint32_t first, uint32_t) { Put32(f.sqd, first + 4, 0); }, kSquishDamaged},
};

class SquishDamageTableTest : public SquishFixture, public ::testing::WithParamInterface<Damage> {};

TEST_P(SquishDamageTableTest, APostAfterTheDamageKeepsEveryWholeMessageOrIsRefused) {
  const Damage& d = GetParam();
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"one"}), 0);
  const uint32_t first = area->CurrentFrameOffset();
  ASSERT_EQ(Post(*area, "Jane Sample", {"two"}), 0);
  const uint32_t second = area->CurrentFrameOffset();
  area->Close();
  Files damaged{Bytes("sqd"), Bytes("sqi")};
  d.make(damaged, first, second);
  testing::WriteFile(Location() + ".sqd", damaged.sqd);
  testing::WriteFile(Location() + ".sqi", damaged.sqi);

  auto poster = Opened();
  EXPECT_EQ(Post(*poster, "All", {"next"}), d.save) << d.name;
  poster->Close();
  if (d.save != 0) {
    EXPECT_NE(SquishCodeText(d.save), nullptr);
    EXPECT_NE(poster->DamageFound(), "") << d.name;
    EXPECT_TRUE(Bytes("sqd") == damaged.sqd && Bytes("sqi") == damaged.sqi)
        << d.name << ": a refused post changed the base";
    return;
  }
  EXPECT_EQ(CheckSquishBase(Location()), "") << d.name;
  std::vector<std::string> texts;
  std::vector<int32_t> numbers;
  for (const SquishMessage& m : Messages()) {
    texts.push_back(m.text);
    numbers.push_back(m.number);
  }
  EXPECT_EQ(texts, d.texts) << d.name;
  EXPECT_EQ(numbers, d.numbers) << d.name;
  // Put right once: the next post finds nothing to repair.
  auto next = Opened();
  ASSERT_EQ(Post(*next, "All", {"after"}), 0) << d.name;
  EXPECT_EQ(next->Repairs(), 0) << d.name;
  EXPECT_EQ(next->GetNumber(), d.numbers.back() + 1) << d.name;
}

// A reader opens the damaged base read-only, walks every message and tries each
// change: it may only read, never waits, and leaves every byte as it was; the damage
// is named.
TEST_P(SquishDamageTableTest, AReadOnlyOpenReadsWhatItCanAndChangesNothing) {
  const Damage& d = GetParam();
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"one"}), 0);
  const uint32_t first = area->CurrentFrameOffset();
  ASSERT_EQ(Post(*area, "Jane Sample", {"two"}), 0);
  const uint32_t second = area->CurrentFrameOffset();
  area->SetLastRead(3, 2);
  area->Close();
  Files damaged{Bytes("sqd"), Bytes("sqi")};
  d.make(damaged, first, second);
  testing::WriteFile(Location() + ".sqd", damaged.sqd);
  testing::WriteFile(Location() + ".sqi", damaged.sqi);
  const auto before = FilesIn(dir.str());

  const int status = RunAsReader(dir.str(), Location() + ".sqd", [&] {
    auto reader = Area();
    reader->SetReadOnly(true);
    if (reader->Open() != 0) return 1;
    if (reader->Lock()) return 2;
    for (reader->FindFrom(1); reader->Found(); reader->FindNext()) {
      reader->ReadHeader();
      reader->ReadText();
      reader->TextOf();
    }
    if (reader->GetLastRead(3) != 2) return 3;
    reader->SetLastRead(3, 1);
    reader->FindFrom(1);
    reader->ReadHeader();
    reader->RewriteHeader();
    reader->Delete();
    if (Post(*reader, "All", {"refused"}) != platform::kDosAccessDenied) return 4;
    return reader->Close() == 0 ? 0 : 5;
  });
  EXPECT_EQ(status, 0) << d.name;
  EXPECT_TRUE(FilesIn(dir.str()) == before) << d.name << ": a reader changed the base";

  auto reader = Area();
  reader->SetReadOnly(true);
  ASSERT_EQ(reader->Open(), 0) << d.name;
  EXPECT_EQ(reader->DamageFound().empty(), d.whole) << d.name << ": " << reader->DamageFound();
  // Message 1 is whole in every case, and read whole.
  reader->FindFrom(1);
  ASSERT_TRUE(reader->Found()) << d.name;
  reader->ReadHeader();
  reader->ReadText();
  EXPECT_EQ(reader->TextOf(), "one\r") << d.name;
  // Damage a writer puts right is read the way it would be put right, messages and
  // numbers, without a byte changed.
  if (d.save == 0) {
    std::vector<std::string> texts;
    std::vector<int32_t> numbers;
    for (reader->FindFrom(1); reader->Found(); reader->FindNext()) {
      reader->ReadHeader();
      reader->ReadText();
      texts.push_back(reader->TextOf());
      numbers.push_back(reader->GetNumber());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one\r", "two\r"})) << d.name;
    EXPECT_EQ(numbers, (std::vector<int32_t>{d.numbers[0], d.numbers[1]})) << d.name;
  }
  reader->Close();
  EXPECT_TRUE(FilesIn(dir.str()) == before) << d.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SquishDamageTableTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace veldc::poster
