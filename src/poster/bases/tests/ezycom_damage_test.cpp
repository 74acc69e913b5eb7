// An area damaged by another program, a crash or a bad disk, then a post: no message the
// damage left whole is lost or changed and no two messages share text, or the post is
// refused and nothing changes. And a reader that only reads leaves every byte as it was.

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "ezycom_fixture.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "poster/bases/ezycom_snapshot.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

// Builds a fresh two-message area 7 for each row of a damage table, spoils its files byte by byte,
// and runs the driver over the result. One test posts a third message and compares the area read
// before the damage with the area read after the post, or the raw files when the post is refused.
// The other opens the same damage read-only while the files are held deny-write. Both go through
// TwoMessages, then the row's apply, then Files, in that order, because the snapshot must hold the
// damaged state and not the sound one.
const char* const kFiles[] = {"AREA1/msgh007.bbs", "AREA1/msgt007.bbs", "msgfast.bbs",
                              "msgexprt.bbs", "msgcount.bbs"};

// Both tests use what, apply and whole; refusal matters only to the posting test and noted only to
// the read-only one.
struct Damage {
  const char* what;
  std::function<void(const std::string&)> apply;
  std::set<int> whole;  // the messages whose header and text it leaves whole
  uint16_t refusal;     // the code the post is refused with, nothing changed; 0 posted
  const char* noted;    // a piece of what a read-only open says is damaged; "" none
};

void Change(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes = testing::ReadFile(path);
  change(bytes);
  testing::WriteFile(path, bytes);
}

void SetU16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void SetU32(std::string& b, size_t at, uint32_t v) {
  SetU16(b, at, static_cast<uint16_t>(v));
  SetU16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// Message counts are 16-bit words indexed by area number less one, so area 7 sits at byte 12. The
// closure keeps its own copy of n because it runs long after this call returns.
auto Count(uint16_t n) {
  return [n](const std::string& d) {
    Change(d + "/msgcount.bbs", [n](std::string& b) { SetU16(b, 2 * 6, n); });
  };
}

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"the text file cut by 10 bytes",
       [](const std::string& d) {
         // The texts take 15 and 302 bytes with their return and NUL, 317 in all. Cut to 307, the
         // file still holds message 1 at 0 to 15 but not the end of message 2.
         Change(d + "/AREA1/msgt007.bbs", [](std::string& b) { b.resize(b.size() - 10); });
       },
       {1},
       0,
       "msgt007.bbs ends before the text of 1 message"},
      {"the text file cut into the first message",
       [](const std::string& d) {
         Change(d + "/AREA1/msgt007.bbs", [](std::string& b) { b.resize(10); });
       },
       {},
       kEzycomBadRange,
       "msgt007.bbs ends before the text of 2 messages"},
      {"the count high", Count(8), {1, 2}, 0, "msgcount.bbs counts 8 messages"},
      {"the count low", Count(0), {1, 2}, 0, "msgcount.bbs counts 0 messages"},
      {"a counted header cut by 10 bytes",
       [](const std::string& d) {
         // Two headers of 186 bytes make 372; the cut leaves 362, one whole header and 176 bytes
         // of the second, while the count still says 2.
         Change(d + "/AREA1/msgh007.bbs", [](std::string& b) { b.resize(b.size() - 10); });
       },
       {1},
       kEzycomCutHeader,
       "msgh007.bbs ends in a cut header record"},
      {"a cut header no count counts yet (a killed save's)",
       [](const std::string& d) {
         // The same cut, but with the count lowered to 1 it agrees with the one whole header, so
         // the post goes through.
         Change(d + "/AREA1/msgh007.bbs", [](std::string& b) { b.resize(b.size() - 10); });
         Count(1)(d);
       },
       {1},
       0,
       "msgh007.bbs ends in a cut header record"},
      {"the first header zeroed",
       [](const std::string& d) {
         // Zeroing keeps the file's length, so the second header stays at byte 186 and its message
         // keeps number 2.
         Change(d + "/AREA1/msgh007.bbs", [](std::string& b) { b.replace(0, 186, 186, '\0'); });
       },
       {2},
       0,
       ""},
      {"the last header zeroed",
       [](const std::string& d) {
         Change(d + "/AREA1/msgh007.bbs", [](std::string& b) { b.replace(186, 186, 186, '\0'); });
       },
       {1},
       0,
       ""},
      {"a header naming text far past the file's end",
       [](const std::string& d) {
         Change(d + "/AREA1/msgh007.bbs", [](std::string& b) { SetU32(b, 186 + 4, 0x7000000); });
       },
       {1},
       kEzycomBadRange,
       "msgt007.bbs ends before the text of 1 message (the first is number 2)"},
      {"msgfast.bbs one record short",
       [](const std::string& d) {
         Change(d + "/msgfast.bbs", [](std::string& b) { b.resize(b.size() - 8); });
       },
       {1, 2},
       0,
       ""},
      {"a msgfast.bbs record past the headers",
       [](const std::string& d) {
         // The explicit length of 8 keeps the NUL bytes in the record, which names area 7, message
         // 9, when only two headers exist.
         Change(d + "/msgfast.bbs",
                [](std::string& b) { b += std::string("\xFF\xFF\xFF\xFF\x07\x00\x09\x00", 8); });
       },
       {1, 2},
       0,
       ""},
  };
  return damages;
}

class EzycomDamageTable : public EzycomFixture {
 protected:
  // Rows share one directory, so the files of the previous row must go first or its damage would
  // carry over.
  void TwoMessages() {
    for (const char* f : kFiles) fs::remove(dir / f);
    auto area = Opened(7);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Post(*area, "Alice", {"first message"}), 0);
    ASSERT_EQ(Post(*area, "Bob", {std::string(300, 'b')}), 0);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* f : kFiles) files[f] = Bytes(f);
    return files;
  }
};

TEST_F(EzycomDamageTable, APostNeverCostsAMessageTheDamageLeftWholeNorSharesItsText) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    TwoMessages();
    std::vector<EzycomMessage> before;
    ASSERT_TRUE(ReadEzycomArea(Location(7), &before));
    ASSERT_EQ(before.size(), 2u);
    damage.apply(dir.str());
    const auto damaged = Files();

    // Area is used instead of Opened, which would fail the test on a refused open; the refusal may
    // come from Open or from Save.
    auto area = Area(7);
    uint16_t rc = area->Open();
    if (rc == 0) rc = Post(*area, "Carol", {"third"});
    area->Close();
    EXPECT_EQ(rc, damage.refusal);
    if (rc != 0) {
      EXPECT_EQ(Files(), damaged) << "a refused post changed the base";
      continue;
    }
    std::vector<EzycomMessage> after;
    ReadEzycomArea(Location(7), &after);
    ASSERT_FALSE(after.empty());
    for (int n : damage.whole) {
      ASSERT_LE(static_cast<size_t>(n), after.size());
      EXPECT_EQ(after[static_cast<size_t>(n - 1)].text, before[static_cast<size_t>(n - 1)].text)
          << n;
      EXPECT_EQ(after[static_cast<size_t>(n - 1)].to, before[static_cast<size_t>(n - 1)].to) << n;
    }
    const EzycomMessage& posted = after.back();
    EXPECT_EQ(posted.to, "Carol");
    EXPECT_EQ(posted.text, "third\r");
    EXPECT_EQ(posted.textLength, 7u);
    // No two texts overlap, and the count is the number of headers.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const EzycomMessage& m : after)
      if (m.textLength > 0) ranges.push_back({m.textOffset, m.textOffset + m.textLength});
    // Sorted by start, an overlap shows up between neighbours. Ranges exclude their end, so 0 to
    // 15 and 15 to 317 may touch. After the 10-byte cut, a text appended at 307 would run into the
    // range message 2's header claims.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
      EXPECT_LE(ranges[i - 1].second, ranges[i].first) << "two messages share text";
    EXPECT_EQ(U16(Bytes("msgcount.bbs"), 2 * 6), after.size());
  }
}

// Looks through this process's open descriptors. The path is made canonical because the links in
// /proc name resolved paths.
bool HeldForWriting(const std::string& path) {
  const fs::path target = fs::canonical(path);
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec) != target) continue;
    const int flags = fcntl(std::stoi(e.path().filename().string()), F_GETFL);
    // A failed fcntl gives -1, whose access bits would look like writing, hence the sign test
    // first.
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return true;
  }
  return false;
}

TEST_F(EzycomDamageTable, AReaderThatOnlyReadsChangesNoByteAndNeverWaits) {
  std::vector<Damage> cases = Damages();
  cases.insert(cases.begin(), Damage{"no damage", [](const std::string&) {}, {1, 2}, 0, ""});
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    TwoMessages();
    damage.apply(dir.str());
    const auto damaged = Files();
    // Another program holds every file deny-write (the area's writer lock among them):
    // an open for writing is refused, root included, and a wait shows.
    std::vector<platform::File> held(std::size(kFiles));
    // Mode 0x20 reads only, so these handles do not themselves trip HeldForWriting.
    for (size_t i = 0; i < held.size(); ++i)
      ASSERT_EQ(held[i].Open(dir / kFiles[i], platform::OpenModeFromDos(0x20)), 0);
    int waits = 0;
    PosterSettings s;
    // These settings replace the fixture's while in scope, so committing has to be switched off
    // again here.
    s.commitAfterSave = false;
    s.wait = [&waits](int) { ++waits; };
    ScopedPosterSettings counting(s);

    auto area = Area(7);
    area->SetReadOnly(true);
    // Opening read-only must succeed even for damage that makes a post fail.
    ASSERT_EQ(area->Open(), 0);
    for (const char* f : kFiles) EXPECT_FALSE(HeldForWriting(dir / f)) << f;
    std::set<int> read;
    for (area->FindFrom(1); area->Found(); area->FindNext()) {
      area->ReadHeader();
      area->ReadText();
      if (damage.whole.count(area->GetNumber())) {
        EXPECT_EQ(area->ReadError(), 0);
        read.insert(area->GetNumber());
      }
    }
    // Catches a whole message the loop never reached, which the checks inside it would miss.
    EXPECT_EQ(read, damage.whole);
    if (*damage.noted == '\0') {
      EXPECT_EQ(area->DamageFound(), "");
    } else {
      EXPECT_NE(area->DamageFound().find(damage.noted), std::string::npos) << area->DamageFound();
    }
    EXPECT_EQ(Post(*area, "Carol", {"third"}), platform::kDosAccessDenied);
    // The loop above ran past the last message, so Delete needs a current one again; its refusal
    // is read from ReadError.
    area->FindFrom(1);
    area->Delete();
    EXPECT_EQ(area->ReadError(), platform::kDosAccessDenied);
    area->Close();
    EXPECT_EQ(waits, 0);
    // Compared after Close, so a write made while closing would show too.
    EXPECT_EQ(Files(), damaged);
  }
}

}  // namespace
}  // namespace veldc::poster
