// A base damaged by another program, a crash or a bad disk, then a post: no message the
// damage left whole is lost or changed, or the post is refused and nothing changes. And
// a reader that only reads leaves every byte as it was.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "hudson_fixture.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "poster/bases/hudson_snapshot.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using HudsonDamageTest = HudsonFixture;

// These five are deleted before each case, compared byte for byte afterwards, and held open by the
// reader test. A file left out of this list would be neither reset nor checked.
const char* const kBaseFiles[] = {"msginfo.bbs", "msgidx.bbs", "msgtoidx.bbs", "msghdr.bbs",
                                  "msgtxt.bbs"};

// One row of the table both tests below run over: the first posts to the damaged base, the second
// only reads it. Numbers in `whole` are 1 and 2 at most, since each case starts from the two
// messages TwoMessages posts.
struct Damage {
  const char* what;
  // Gets the directory of a base whose areas are closed and edits its files there.
  std::function<void(HudsonFixture&, const std::string&)> apply;
  std::set<int> whole;  // the messages whose header and text it leaves whole
  uint16_t refusal;     // the code the post is refused with, nothing changed; 0 posted
  const char* noted;    // a piece of what a read-only open says is damaged; "" none
};

// n must not exceed the size: the subtraction would wrap, substr would clamp it, and the bytes
// would come back uncut.
std::string Cut(const std::string& bytes, size_t n) {
  return bytes.substr(0, bytes.size() - n);
}

// Stores the value low byte first, as U16 reads it: 0xFF00 goes in as 00 FF. Both bytes must
// already exist, because the string is not grown.
void SetU16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Rewrites one file of the base in `dir` through a change of its bytes.
void Change(const std::string& dir, const char* name,
            const std::function<void(std::string&)>& change) {
  const std::string path = dir + "/" + name;
  std::string bytes = testing::ReadFile(path);
  change(bytes);
  testing::WriteFile(path, bytes);
}

// Built once, on the first call, and shared as const, so a caller that wants more rows takes a
// copy. The offsets and sizes in the rows fit only the base TwoMessages leaves: 2 index records, 2
// headers and 3 text blocks.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"msgidx.bbs one record short",
       [](HudsonFixture&, const std::string& d) {
         // Two 3-byte records make 6 bytes, so the record of message 2 goes. Its header and text
         // remain, which is why both messages still count as whole.
         Change(d, "msgidx.bbs", [](std::string& b) { b = Cut(b, 3); });
       },
       {1, 2},
       0,
       "msgidx.bbs is 1 record short"},
      {"msgtoidx.bbs one record short",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msgtoidx.bbs", [](std::string& b) { b = Cut(b, 36); });
       },
       {1, 2},
       0,
       "msgtoidx.bbs is 1 record short"},
      {"the total counted high",
       [](HudsonFixture&, const std::string& d) {
         // Offset 4 holds the total, 2 before the change.
         Change(d, "msginfo.bbs", [](std::string& b) { SetU16(b, 4, 8); });
       },
       {1, 2},
       0,
       "msginfo.bbs counts 8 messages"},
      {"a board's count high",
       [](HudsonFixture&, const std::string& d) {
         // Offset 6 holds the count of board 1. The total stays at 2, so the two counts now
         // disagree.
         Change(d, "msginfo.bbs", [](std::string& b) { SetU16(b, 6, 7); });
       },
       {1, 2},
       0,
       "msginfo.bbs counts 2 messages"},
      {"the highest number high",
       [](HudsonFixture&, const std::string& d) {
         // Offset 2 holds the highest number. A value above that of the last header, 8 against 2,
         // is not reported as damage, unlike the opposite case below.
         Change(d, "msginfo.bbs", [](std::string& b) { SetU16(b, 2, 8); });
       },
       {1, 2},
       0,
       ""},
      {"the highest number below the headers",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msginfo.bbs", [](std::string& b) { SetU16(b, 2, 0); });
       },
       {1, 2},
       0,
       "the highest number 0 is below"},
      {"msgtxt.bbs cut by 10 bytes",
       [](HudsonFixture&, const std::string& d) {
         // The file is 3 blocks of 256 bytes, 768 in all. At 758 the last block is incomplete, and
         // that block belongs to message 2.
         Change(d, "msgtxt.bbs", [](std::string& b) { b = Cut(b, 10); });
       },
       {1},
       0,
       "msgtxt.bbs ends 1 block before"},
      {"msgtxt.bbs cut by its last block",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msgtxt.bbs", [](std::string& b) { b = Cut(b, 256); });
       },
       {1},
       0,
       "msgtxt.bbs ends 1 block before"},
      {"the last header zeroed",
       [](HudsonFixture&, const std::string& d) {
         // Headers are 187 bytes, so this blanks the second one. Its number and block count become
         // 0, and the text blocks stay in the file with no header naming them.
         Change(d, "msghdr.bbs", [](std::string& b) { b.replace(187, 187, 187, '\0'); });
       },
       {1},
       0,
       "msghdr.bbs holds a damaged header"},
      {"the first header zeroed",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msghdr.bbs", [](std::string& b) { b.replace(0, 187, 187, '\0'); });
       },
       {2},
       0,
       ""},
      {"a header naming blocks no text file holds",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msghdr.bbs", [](std::string& b) {
           // Offset 8 is the first text block and offset 10 the number of blocks: 65280 + 240 puts
           // the end at block 65520, while the file has 3. Text for a new message can't go after
           // such a range, so the post is refused.
           SetU16(b, 187 + 8, 0xFF00);
           SetU16(b, 187 + 10, 0x00F0);
         });
       },
       {1},
       kHudsonBadRange,
       "msgtxt.bbs ends"},
      {"msginfo.bbs cut short",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msginfo.bbs", [](std::string& b) { b = Cut(b, 6); });
       },
       {1, 2},
       kHudsonInconsistent,
       "msginfo.bbs is shorter than its 406-byte record"},
      {"msghdr.bbs one header short (index entries past its end)",
       [](HudsonFixture&, const std::string& d) {
         Change(d, "msghdr.bbs", [](std::string& b) { b = Cut(b, 187); });
       },
       {1},
       0,
       "msgidx.bbs holds 1 record past the end of msghdr.bbs"},
      {"an index record past the headers",
       [](HudsonFixture&, const std::string& d) {
         // The record is number 3, low byte first, then board 1. The length must be given, since
         // the zero byte in the middle would end a plain C string after one character.
         Change(d, "msgidx.bbs", [](std::string& b) { b += std::string("\x03\x00\x01", 3); });
       },
       {1, 2},
       0,
       "msgidx.bbs holds 1 record past the end of msghdr.bbs"},
  };
  return damages;
}

// Adds to the fixture the known starting base and the snapshot that both table tests need.
class HudsonDamageTable : public HudsonFixture {
 protected:
  // Two messages on board 1, the second one of two blocks.
  void TwoMessages() {
    auto area = Opened(1);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Post(*area, "Alice", {"first message"}), 0);
    // With its closing return the text is 301 characters. A block carries 255 after its length
    // byte, so this takes two blocks, and cutting the file's tail harms message 2 alone.
    ASSERT_EQ(Post(*area, "Bob", {std::string(300, 'b')}), 0);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* f : kBaseFiles) files[f] = Bytes(f);
    return files;
  }
};

// Each row goes through the same steps: build a fresh base, damage it, post, then check either
// that a refusal changed nothing or that the base is complete again with its whole messages
// intact.
TEST_F(HudsonDamageTable, APostNeverCostsAMessageTheDamageLeftWhole) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    // Without the files, numbering starts again at 1, which the rows rely on. On the first row
    // there is nothing to remove, and that is no error.
    for (const char* f : kBaseFiles) fs::remove(dir / f);
    TwoMessages();
    std::vector<HudsonMessage> before;
    ASSERT_TRUE(ReadHudsonBoard(Location(1), &before));
    ASSERT_EQ(before.size(), 2u);
    damage.apply(*this, dir.str());
    // Taken before Open, so that a refused post is also caught if Open had already altered a file.
    const auto damaged = Files();

    // Area and not Opened, because Open itself may be what refuses the damaged base, and that must
    // not fail the test.
    auto area = Area(1);
    uint16_t rc = area->Open();
    if (rc == 0) rc = Post(*area, "Carol", {"third"});
    area->Close();
    EXPECT_EQ(rc, damage.refusal);
    if (rc != 0) {
      EXPECT_EQ(Files(), damaged) << "a refused post changed the base";
      continue;
    }

    auto check = Area(1);
    EXPECT_EQ(check->CheckBase(), HudsonBaseState::kComplete);
    std::vector<HudsonMessage> after;
    ReadHudsonBoard(Location(1), &after);
    // The pointers lead into `after`, which must not be changed while this map is in use.
    std::map<int, const HudsonMessage*> byNumber;
    for (const HudsonMessage& m : after)
      EXPECT_TRUE(byNumber.emplace(m.number, &m).second) << "number " << m.number << " twice";
    for (int n : damage.whole) {
      // This must stop the test on failure: byNumber[n] on a missing number would insert a null
      // pointer, and the next line would follow it.
      ASSERT_TRUE(byNumber.count(n)) << "message " << n << " is gone";
      const HudsonMessage& was = before[static_cast<size_t>(n - 1)];
      EXPECT_EQ(byNumber[n]->text, was.text) << n;
      EXPECT_EQ(byNumber[n]->to, was.to) << n;
    }
    const HudsonMessage& posted = after.back();
    EXPECT_EQ(posted.to, "Carol");
    EXPECT_EQ(posted.text, "third\r");
    for (const HudsonMessage& m : after)
      if (m.number != posted.number) {
        EXPECT_LT(m.number, posted.number);
      }

    // No two headers share a block, and the counters count no more than the headers.
    const std::string hdr = Bytes("msghdr.bbs");
    // Each range runs from its first block up to, not including, its end. The two starting
    // messages give {0, 1} and {1, 3}.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    uint16_t live = 0, highest = 0;
    for (size_t at = 0; at + 187 <= hdr.size(); at += 187) {
      highest = std::max(highest, U16(hdr, at));
      // A header with no blocks, such as a zeroed one, owns no text and can't overlap another.
      if (U16(hdr, at + 10) == 0) continue;
      ranges.push_back({U16(hdr, at + 8), U16(hdr, at + 8) + U16(hdr, at + 10)});
      if (static_cast<uint8_t>(hdr[at + 26]) == 1) ++live;
    }
    // Once sorted by first block, comparing neighbours is enough to find an overlap.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
      EXPECT_LE(ranges[i - 1].second, ranges[i].first) << "two messages share text";
    // A header zeroed where a post need not look may still be counted.
    const std::string info = Bytes("msginfo.bbs");
    const auto headers = static_cast<uint16_t>(hdr.size() / 187);
    // Offset 4 is the total and 6 the count of board 1; all messages here are on board 1, so the
    // same bounds fit both. With the first header zeroed and one message added, 2 live among 3
    // headers lets either count be 2 or 3.
    for (size_t at : {size_t{4}, size_t{6}}) {
      EXPECT_GE(U16(info, at), live) << at;
      EXPECT_LE(U16(info, at), headers) << at;
    }
    EXPECT_GE(U16(info, 2), highest);
    EXPECT_EQ(U16(info, 2), posted.number);
  }
}

// The descriptors of this process open on the file, and whether any of them may write.
bool HeldForWriting(const std::string& path) {
  // The links under /proc/self/fd hold resolved paths, so the path is resolved too before they are
  // compared.
  const fs::path target = fs::canonical(path);
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A descriptor may be gone by the time its link is read. The error overload then returns an
    // empty path, which never equals the target, so the entry is skipped.
    if (fs::read_symlink(e.path(), ec) != target) continue;
    const int fd = std::stoi(e.path().filename().string());
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return true;
  }
  return false;
}

// Counts the waits of the retrying helpers: a read-only open never waits.
class CountedWaits {
 public:
  // The lambda made here keeps the address of this object, so the object must stay where it is
  // while the settings are in force. waits_ is set to 0 only after scoped_ is built, which is
  // harmless because Make merely stores the pointer.
  CountedWaits() : scoped_(Make(this)) {}
  int waits() const { return waits_; }

 private:
  static PosterSettings Make(CountedWaits* self) {
    PosterSettings s;
    s.commitAfterSave = false;
    // Counts and returns at once, so a retry would show up as a number and not as a slow test.
    s.wait = [self](int) { ++self->waits_; };
    return s;
  }
  ScopedPosterSettings scoped_;
  int waits_ = 0;
};

TEST_F(HudsonDamageTable, AReaderThatOnlyReadsChangesNoByteAndNeverWaits) {
  std::vector<Damage> cases = Damages();
  // The undamaged base goes first, to show that the reader reports nothing when nothing is wrong.
  cases.insert(cases.begin(),
               Damage{"no damage", [](HudsonFixture&, const std::string&) {}, {1, 2}, 0, ""});
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    for (const char* f : kBaseFiles) fs::remove(dir / f);
    TwoMessages();
    damage.apply(*this, dir.str());
    const auto damaged = Files();
    // Another program holds every file deny-write and the writers' lock: any open for
    // writing is refused (root included), and any lock or wait shows.
    std::vector<platform::File> held(std::size(kBaseFiles));
    // 0x20 is the DOS mode for read access, deny write; 0x40 below is read access, deny none.
    // Neither handle may write, so HeldForWriting below can be true only through the area under
    // test.
    for (size_t i = 0; i < held.size(); ++i)
      ASSERT_EQ(held[i].Open(dir / kBaseFiles[i], platform::OpenModeFromDos(0x20)), 0);
    platform::File writer;
    ASSERT_EQ(writer.Open(dir / "msginfo.bbs", platform::OpenModeFromDos(0x40)), 0);
    ASSERT_EQ(writer.LockRegion(406, 2), 0);

    CountedWaits waits;
    auto area = Area(1);
    area->SetReadOnly(true);
    // Reading must open even where the table says a post is refused, such as a msginfo.bbs cut to
    // 400 bytes.
    ASSERT_EQ(area->Open(), 0);
    for (const char* f : kBaseFiles) EXPECT_FALSE(HeldForWriting(dir / f)) << f;
    std::set<int> read;
    for (area->FindFrom(1); area->Found(); area->FindNext()) {
      area->ReadHeader();
      area->ReadText();
      read.insert(area->GetNumber());
      // A message the damage touched may give an error when read; only the whole ones must read
      // without one.
      if (damage.whole.count(area->GetNumber())) {
        EXPECT_EQ(area->ReadError(), 0) << area->GetNumber();
      }
    }
    // Message 2 must turn up even when msgidx.bbs has lost its record, so a short index can't hide
    // a message that is still whole.
    for (int n : damage.whole) EXPECT_TRUE(read.count(n)) << "message " << n << " not read";
    if (*damage.noted == '\0') {
      EXPECT_EQ(area->DamageFound(), "");
    } else {
      EXPECT_NE(area->DamageFound().find(damage.noted), std::string::npos) << area->DamageFound();
    }
    // Nothing that writes is done for a reader.
    EXPECT_FALSE(area->Lock());
    EXPECT_EQ(Post(*area, "Carol", {"third"}), platform::kDosAccessDenied);
    // Delete returns nothing, so its refusal is read from ReadError, whereas Post hands back the
    // result of Save.
    area->Delete();
    EXPECT_EQ(area->ReadError(), platform::kDosAccessDenied);
    area->Close();
    EXPECT_EQ(waits.waits(), 0);
    EXPECT_EQ(Files(), damaged);
  }
}

}  // namespace
}  // namespace veldc::poster
