// A base of two messages damaged by another program, a crash or a bad disk, then a
// post: the messages the damage left whole read back unchanged, no number is used
// twice, no two messages share text, and the new one reads back whole; or the post is
// refused and nothing changes.

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

#include "jam_fixture.h"
#include "platform/dos_error.h"
#include "poster/bases/jam_snapshot.h"
#include "poster/crc32.h"
#include "read_only_child.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

const std::string kFirst = "the first message, whole\r";
const std::string kSecond = "the second message, whole\r";
const std::string kThird = "the third message\r";

struct Files {
  std::string jhr, jdt, jdx;
};

struct Damage {
  const char* name;
  void (*make)(Files& f, size_t secondHeader);
  uint16_t save;                   // what the post returns
  std::vector<std::string> texts;  // read back after a post that went in, in number order
  std::vector<int32_t> numbers;    // their numbers
  bool whole = false;              // no damage at all
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

void Put32(std::string& bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
}
uint32_t Get32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}

const Damage kDamages[] = {
    {"no damage", [](Files&, size_t) {}, 0, {kFirst, kSecond, kThird}, {1, 2, 3}, true},
    // The record of message 2 lost: rebuilt from its header, so 2 is not given again.
    {"index one record short",
     [](Files& f, size_t) { f.jdx.resize(8); },
     0,
     {kFirst, kSecond, kThird},
     {1, 2, 3}},
    // The same for a message that was deleted: its number stays taken.
    {"index one record short, that message deleted",
     [](Files& f, size_t h) {
       f.jdx.resize(8);
       Put32(f.jhr, h + 52, 0x80000000u | 0x00800005u);
       Put32(f.jhr, 12, 1);
     },
     0,
     {kFirst, kThird},
     {1, 3}},
    // Two records lost.
    {"index two records short",
     [](Files& f, size_t) { f.jdx.clear(); },
     0,
     {kFirst, kSecond, kThird},
     {1, 2, 3}},
    {"active messages counter high",
     [](Files& f, size_t) { Put32(f.jhr, 12, 9); },
     0,
     {kFirst, kSecond, kThird},
     {1, 2, 3}},
    // The text file cut inside message 2: the new text would land inside its range.
    {"text file cut", [](Files& f, size_t) { f.jdt.resize(f.jdt.size() - 10); }, kJamTextCut},
    {"last header's signature zeroed", [](Files& f, size_t h) { Put32(f.jhr, h, 0); },
     kJamHeaderDamaged},
    {"last header cut short", [](Files& f, size_t h) { f.jhr.resize(h + 80); }, kJamHeaderDamaged},
    {"index entry past the header file's end",
     [](Files& f, size_t) { Put32(f.jdx, 12, static_cast<uint32_t>(f.jhr.size() + 100)); },
     kJamIndexDamaged},
    // The base number raised: the last header's number no longer matches its record.
    {"base message number high", [](Files& f, size_t) { Put32(f.jhr, 20, 5); }, kJamHeaderDamaged},
    // An unindexed header numbered past the next record: its number must not be reused.
    {"a header numbered past the index",
     [](Files& f, size_t h) {
       f.jdx.resize(8);
       Put32(f.jhr, h + 48, 5);
     },
     kJamStrayHeader},
};

class JamDamageTest : public JamFixture, public ::testing::WithParamInterface<Damage> {
 protected:
  Files Read() const { return {Bytes(".jhr"), Bytes(".jdt"), Bytes(".jdx")}; }
  void Write(const Files& f) const {
    testing::WriteFile(Location() + ".jhr", f.jhr);
    testing::WriteFile(Location() + ".jdt", f.jdt);
    testing::WriteFile(Location() + ".jdx", f.jdx);
  }
};

// Every live header in the header file, read straight from the bytes: no number may
// be there twice, and no two texts may overlap.
void ExpectNumbersAndTextsOwnTheirPlace(const Files& f, const std::string& when) {
  std::set<uint32_t> numbers;
  std::map<uint32_t, uint32_t> ranges;  // text offset -> end
  for (size_t pos = 1024; pos + 76 <= f.jhr.size();) {
    ASSERT_EQ(f.jhr.substr(pos, 4), std::string("JAM\0", 4)) << when << " at " << pos;
    const uint32_t number = Get32(f.jhr, pos + 48);
    const uint32_t attr = Get32(f.jhr, pos + 52);
    const uint32_t offset = Get32(f.jhr, pos + 60);
    const uint32_t length = Get32(f.jhr, pos + 64);
    if ((attr & 0x80000000u) == 0) {
      EXPECT_TRUE(numbers.insert(number).second) << when << ": number " << number << " twice";
      if (length > 0) ranges[offset] = offset + length;
      EXPECT_LE(offset + length, f.jdt.size()) << when << ": message " << number;
    }
    pos += 76 + Get32(f.jhr, pos + 8);
  }
  uint32_t end = 0;
  for (const auto& [from, to] : ranges) {
    EXPECT_GE(from, end) << when << ": two texts share bytes at " << from;
    end = to;
  }
}

TEST_P(JamDamageTest, APostAfterTheDamageKeepsEveryWholeMessageOrIsRefused) {
  const Damage& d = GetParam();
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"the first message, whole"}), 0);
  const size_t secondHeader = Bytes(".jhr").size();
  ASSERT_EQ(Post(*area, "Jane Sample", {"the second message, whole"}), 0);
  area->Close();
  Files damaged = Read();
  d.make(damaged, secondHeader);
  Write(damaged);

  auto poster = Area();
  ASSERT_EQ(poster->Open(), 0) << d.name;
  EXPECT_EQ(Post(*poster, "All", {"the third message"}), d.save) << d.name;
  poster->Close();
  EXPECT_TRUE(LockIsFree()) << d.name;
  EXPECT_FALSE(testing::Exists(Location() + ".jsv")) << d.name;
  const Files after = Read();
  if (d.save != 0) {
    EXPECT_NE(JamCodeText(d.save), nullptr);
    EXPECT_NE(poster->DamageFound(), "") << d.name;
    EXPECT_TRUE(after.jhr == damaged.jhr && after.jdt == damaged.jdt && after.jdx == damaged.jdx)
        << d.name << ": a refused post changed the base";
    return;
  }
  ExpectNumbersAndTextsOwnTheirPlace(after, d.name);
  JamSnapshot s;
  ASSERT_TRUE(ReadJamBase(Location(), &s)) << d.name;
  std::vector<std::string> texts;
  std::vector<int32_t> numbers;
  for (const JamMessage& m : s.messages) {
    texts.push_back(m.text);
    numbers.push_back(m.number);
  }
  EXPECT_EQ(texts, d.texts) << d.name;
  EXPECT_EQ(numbers, d.numbers) << d.name;
  EXPECT_EQ(s.active, d.texts.size()) << d.name;
  EXPECT_EQ(s.highNumber, d.numbers.back()) << d.name;
  EXPECT_EQ(s.messages.back().to, "All") << d.name;
  // The repaired base needs nothing more: the next post finds nothing to rebuild.
  auto next = Area();
  ASSERT_EQ(next->Open(), 0);
  ASSERT_EQ(Post(*next, "All", {"fourth"}), 0) << d.name;
  EXPECT_EQ(next->Repairs(), 0) << d.name;
  EXPECT_EQ(next->GetNumber(), d.numbers.back() + 1) << d.name;
}

// A reader opens the damaged base read-only, walks every message and tries each
// change: it may only read, never waits, and leaves every byte as it was; the damage
// is named.
TEST_P(JamDamageTest, AReadOnlyOpenReadsWhatItCanAndChangesNothing) {
  const Damage& d = GetParam();
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"the first message, whole"}), 0);
  const size_t secondHeader = Bytes(".jhr").size();
  ASSERT_EQ(Post(*area, "Jane Sample", {"the second message, whole"}), 0);
  area->SetLastRead(7, 2);
  area->Close();
  Files damaged = Read();
  d.make(damaged, secondHeader);
  Write(damaged);
  const auto before = FilesIn(dir.str());

  const int status = RunAsReader(dir.str(), Location() + ".jhr", [&] {
    auto reader = Area();
    reader->SetReadOnly(true);
    if (reader->Open() != 0) return 1;
    if (reader->Lock()) return 2;
    for (reader->FindFrom(1); reader->Found(); reader->FindNext()) {
      reader->ReadHeader();
      reader->ReadText();
      reader->StoredText();
    }
    if (reader->GetLastRead(7) != 2) return 3;
    reader->SetLastRead(7, 1);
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
  // Message 1 is whole in every case, and read whole (through a record the reader
  // rebuilt in memory where the index lost it).
  reader->FindFrom(1);
  ASSERT_TRUE(reader->Found()) << d.name;
  reader->ReadHeader();
  reader->ReadText();
  EXPECT_EQ(reader->StoredText(), kFirst) << d.name;
  // A message whose record alone was lost is read all the same.
  if (std::string(d.name) == "index one record short") {
    reader->FindFrom(2);
    ASSERT_TRUE(reader->Found()) << d.name;
    reader->ReadHeader();
    reader->ReadText();
    EXPECT_EQ(reader->GetNumber(), 2) << d.name;
    EXPECT_EQ(reader->StoredText(), kSecond) << d.name;
  }
  reader->Close();
  EXPECT_TRUE(FilesIn(dir.str()) == before) << d.name;
}

// A save at work when a reader opens: its text and header are out, its index record is
// not. The journal beside the base says where it began, so the reader names no damage;
// the same bytes without the journal are a lost record, and named.
TEST_F(JamFixture, AReaderTellsASaveAtWorkFromALostIndexRecord) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"one"}), 0);
  const std::string jhr = Bytes(".jhr"), jdt = Bytes(".jdt");
  ASSERT_EQ(Post(*area, "All", {"two"}), 0);
  area->Close();
  // As the save left them before its index record: the counters not raised yet.
  testing::WriteFile(Location() + ".jdx", Bytes(".jdx").substr(0, 8));
  std::string info = Bytes(".jhr");
  Put32(info, 8, 1);
  Put32(info, 12, 1);
  testing::WriteFile(Location() + ".jhr", info);
  for (const bool journal : {true, false}) {
    if (journal) {
      std::string bytes = "VJS1";
      for (uint32_t v :
           {static_cast<uint32_t>(jdt.size()), static_cast<uint32_t>(jhr.size()), 1u, 1u, 1u, 2u})
        bytes += Le32(v);
      uint32_t crc = 0xFFFFFFFF;
      for (char c : bytes) crc = Crc32Update(static_cast<uint8_t>(c), crc);
      testing::WriteFile(Location() + ".jsv", bytes + Le32(~crc));
    } else {
      fs::remove(Location() + ".jsv");
    }
    auto reader = Area();
    reader->SetReadOnly(true);
    ASSERT_EQ(reader->Open(), 0);
    EXPECT_EQ(reader->DamageFound().empty(), journal) << reader->DamageFound();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JamDamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace veldc::poster
