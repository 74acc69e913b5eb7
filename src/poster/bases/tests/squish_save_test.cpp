// Composing and saving messages into a Squish base, checked in the files' bytes.

#include <filesystem>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "poster/settings.h"
#include "squish_fixture.h"

namespace veldc::poster {
namespace {

using namespace squish;
using SquishSaveTest = SquishFixture;

// The short rows can be worked by hand: shifting the hash left by 4 bits and adding each lowered
// letter gives 0x61, 0x67C and then 0x682C for "all". Nothing reaches the top nibble there, so
// only the longer names tell the two ways of folding apart.
TEST(SquishHashTest, LowersTheLettersAndFoldsTheTopNibbleWithAPlainOr) {
  struct Case {
    const char* name;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"All", 0x682C},
      {"ALL", 0x682C},
      {"all", 0x682C},
      // Long enough for the top nibble to fold back: an exclusive or would give
      // 0x07E8C355 and 0x0C3180A4.
      {"Jane Sample", 0x77F8C775},
      {"JANE SAMPLE", 0x77F8C775},
      {"Pieter Smit", 0x2C7810A4},
  };
  for (const Case& c : cases) EXPECT_EQ(SquishHash(c.name), c.hash) << c.name;
}

TEST_F(SquishSaveTest, ALongReceiverIsStoredAs34CharactersAndHashedSo) {
  auto area = Created();
  const std::string name = "Bartholomew Maximilian Fitzgerald-Smythe";  // 40 characters
  ASSERT_EQ(Post(*area, name), 0);
  const std::string sqd = Bytes("sqd");
  // The first frame follows the 256-byte base header and has 28 bytes of its own header, so the
  // message header starts at 284. Of the 36-byte field the name takes 34, which leaves two NULs.
  EXPECT_EQ(sqd.substr(256 + 28 + kMhTo, 36), name.substr(0, 34) + std::string(2, '\0'));
  // The index must hash the name as stored: a hash over all 40 characters would not match one
  // computed from the name read back.
  EXPECT_EQ(U32(Bytes("sqi"), 8), SquishHash(name.substr(0, 34)));
  EXPECT_EQ(Messages()[0].to, name.substr(0, 34));
}

TEST_F(SquishSaveTest, EachSetterSetsAndClearsItsAttributeBit) {
  struct Case {
    void (SquishArea::*set)(bool);
    uint32_t bit;
  } cases[] = {
      {&SquishArea::SetPrivate, 0x0001},        {&SquishArea::SetCrash, 0x0002},
      {&SquishArea::SetReceived, 0x0004},       {&SquishArea::SetSent, 0x0008},
      {&SquishArea::SetFileAttach, 0x0010},     {&SquishArea::SetKillSent, 0x0080},
      {&SquishArea::SetLocal, 0x0100},          {&SquishArea::SetFileRequest, 0x0800},
      {&SquishArea::SetReceiptRequest, 0x1000}, {&SquishArea::SetIsReceipt, 0x2000},
      {&SquishArea::SetAuditRequest, 0x4000},
  };
  auto area = Created();
  // Each case saves two messages, one with the bit set and one with it set and cleared again, so
  // the walk below takes two steps per case in the same order.
  for (const Case& c : cases) {
    area->BeginMessage();
    area->SetEcho(true);
    (area.get()->*c.set)(true);
    ASSERT_EQ(area->Save(), 0);
    area->BeginMessage();
    area->SetEcho(false);  // sets the scanned bit
    (area.get()->*c.set)(true);
    (area.get()->*c.set)(false);
    ASSERT_EQ(area->Save(), 0);
  }
  const std::string sqd = Bytes("sqd");
  area->FindFrom(1);
  for (const Case& c : cases) {
    ASSERT_TRUE(area->Found());
    // Offset 28 skips the frame header. The whole attribute word is compared, so a setter that
    // touched a second bit would fail too.
    EXPECT_EQ(U32(sqd, area->CurrentFrameOffset() + 28), c.bit);
    area->FindNext();
    EXPECT_EQ(U32(sqd, area->CurrentFrameOffset() + 28), kAttrScanned);
    area->FindNext();
  }
}

TEST_F(SquishSaveTest, TheTextIsHeldUpTo34000BytesWithItsNul) {
  struct Case {
    size_t written;
    size_t stored;  // text bytes in the frame
    // The NUL counts towards the 34000: 33999 characters leave room for it, 34000 push it out, and
    // an empty text is stored as the NUL alone.
    bool nul;
  } cases[] = {{0, 1, true}, {33999, 34000, true}, {34000, 34000, false}, {40000, 34000, false}};
  for (const Case& c : cases) {
    // A new base for each case keeps its message in the first frame, at offset 256.
    testing::TempDir base;
    auto area = SquishArea::Make();
    area->SetLocation(base / "big");
    ASSERT_EQ(area->Create(0, 0), 0);
    ASSERT_EQ(area->Open(), 0);
    area->BeginMessage();
    area->WriteText(std::string(c.written, 'x'));
    ASSERT_EQ(area->Save(), 0);
    const std::string sqd = testing::ReadFile(base / "big.sqd");
    EXPECT_EQ(U32(sqd, 256 + 16), 238 + c.stored) << c.written;  // message length
    EXPECT_EQ(U32(sqd, 256 + 12), 238 + c.stored) << c.written;  // frame length
    // For 33999 characters this is 256 + 28 + 238 + 34000 = 34522 bytes, with nothing after the
    // frame.
    ASSERT_EQ(sqd.size(), 256 + 28 + 238 + c.stored) << c.written;
    EXPECT_EQ(sqd.back() == '\0', c.nul) << c.written;
    area->FindFrom(1);
    area->ReadHeader();
    area->ReadText();
    EXPECT_EQ(area->TextOf().size(), std::min<size_t>(c.written, 34000)) << c.written;
  }
}

TEST_F(SquishSaveTest, ControlLinesStayInTheTextAsTheyCame) {
  auto area = Created();
  area->BeginMessage();
  area->WriteLine("body");
  area->WriteKludge("\x01MSGID: 1:2/3 abc");
  ASSERT_EQ(area->Save(), 0);
  const std::string sqd = Bytes("sqd");
  EXPECT_EQ(U32(sqd, 256 + 20), 0u);  // control length
  EXPECT_EQ(sqd.substr(256 + 28 + 238), "body\r\x01MSGID: 1:2/3 abc\r" + std::string(1, '\0'));
}

TEST_F(SquishSaveTest, TwoWritersNumberTheirMessagesOneAfterTheOther) {
  auto a = Created();
  auto b = Opened();
  ASSERT_EQ(Post(*a, "A"), 0);
  // Numbering from what b read at its opening would give out 1 again, so a save has to take up the
  // header as it is on disk.
  ASSERT_EQ(Post(*b, "B"), 0);  // b read the base before a posted
  ASSERT_EQ(Post(*a, "A"), 0);
  EXPECT_EQ(a->GetNumber(), 3);
  // b still tells the state of its own last post, although a has added message 3 since.
  EXPECT_EQ(b->GetHighNumber(), 2);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(a->Repairs() + b->Repairs(), 0);
}

TEST_F(SquishSaveTest, ALockHeldElsewhereKeepsTheWriterOutAndChangesNothing) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "A"), 0);
  const std::string sqd = Bytes("sqd"), sqi = Bytes("sqi");
  platform::File other;
  ASSERT_EQ(other.Open(Location() + ".sqd", platform::OpenModeFromDos(0x42)), 0);
  ASSERT_EQ(other.LockRegion(0, 1), 0);
  int waits = 0;
  PosterSettings s;
  // Counts the waits in place of really waiting, so the test does not sit through the retries.
  s.wait = [&](int) { ++waits; };
  {
    ScopedPosterSettings scoped(s);
    EXPECT_EQ(Post(*area, "B"), platform::kDosAccessDenied);
  }
  EXPECT_EQ(waits, 149);
  EXPECT_EQ(Bytes("sqd"), sqd);
  EXPECT_EQ(Bytes("sqi"), sqi);
  other.UnlockRegion(0, 1);
  ASSERT_EQ(Post(*area, "B"), 0);
  // The refused post used up no number.
  EXPECT_EQ(area->GetNumber(), 2);
}

TEST_F(SquishSaveTest, ACallersLockSpansSeveralSaves) {
  auto area = Created();
  ASSERT_TRUE(area->Lock());
  ASSERT_EQ(Post(*area, "A"), 0);
  ASSERT_EQ(Post(*area, "B"), 0);
  platform::File other;
  ASSERT_EQ(other.Open(Location() + ".sqd", platform::OpenModeFromDos(0x42)), 0);
  // Still refused after two saves: a save inside the caller's lock must not release it.
  EXPECT_EQ(other.LockRegion(0, 1), platform::kDosLockViolation);
  ASSERT_TRUE(area->Unlock());
  EXPECT_EQ(other.LockRegion(0, 1), 0);
  other.UnlockRegion(0, 1);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2}));
}

// The index grows with the base, past the 5200 entries a DOS program could hold; a
// maximum in the base header still purges down to it.
TEST_F(SquishSaveTest, TheIndexGrowsWithTheBaseAndTheMaximumStillPurges) {
  auto area = Created();
  ASSERT_TRUE(area->Lock());
  for (int i = 0; i < 5300; ++i) ASSERT_EQ(Post(*area, "All", {"m"}), 0) << i;
  ASSERT_TRUE(area->Unlock());
  EXPECT_EQ(area->Header().numMsgs, 5300u);
  ASSERT_EQ(Post(*area, "All"), 0);
  EXPECT_EQ(area->GetNumber(), 5301);
  EXPECT_EQ(Bytes("sqi").size(), 5301u * kIndexEntrySize);

  // Written to the file while the area is open, so the next post must read the maximum from disk.
  SetU32("sqd", kBhMaxMsgs, 5250);
  ASSERT_EQ(Post(*area, "All"), 0);
  EXPECT_EQ(area->GetNumber(), 5302);
  EXPECT_EQ(area->Header().numMsgs, 5250u);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  const std::vector<int32_t> numbers = Numbers();
  ASSERT_EQ(numbers.size(), 5250u);
  // 5302 messages were posted and 5250 may stay, so the 52 oldest go and 53 is the first left.
  EXPECT_EQ(numbers.front(), 53);  // the oldest went
  EXPECT_EQ(numbers.back(), 5302);
}

}  // namespace
}  // namespace veldc::poster
