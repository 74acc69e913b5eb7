// The maximum-message purge, deletion by the reading side, and the reuse of free
// frames.

#include "squish_fixture.h"

namespace veldc::poster {
namespace {

using namespace squish;
using SquishPurgeTest = SquishFixture;

TEST_F(SquishPurgeTest, AFourthMessageOverAMaximumOfThreeKeepingOneRemovesTheSecond) {
  auto area = Created(3, 1);
  for (const char* to : {"One", "Two", "Three"}) ASSERT_EQ(Post(*area, to), 0);
  area->FindFrom(2);
  const uint32_t second = area->CurrentFrameOffset();
  ASSERT_EQ(Post(*area, "Four"), 0);

  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 3, 4}));
  const BaseHeader& h = area->Header();
  EXPECT_EQ(h.numMsgs, 3u);
  EXPECT_EQ(h.highMsg, 3u);
  EXPECT_EQ(h.nextUid, 5u);
  EXPECT_EQ(h.firstFree, second);
  EXPECT_EQ(h.lastFree, second);
  const std::string sqd = Bytes("sqd");
  EXPECT_EQ(U16(sqd, second + 24), kFrameFree);
  EXPECT_EQ(U32(sqd, second + 4), 0u);  // next
  EXPECT_EQ(U32(sqd, second + 8), 0u);  // prev
  EXPECT_EQ(CheckSquishBase(Location()), "");
  // The numbers stay; the places move up.
  area->FindFrom(3);
  EXPECT_EQ(area->GetNumber(), 3);
  EXPECT_EQ(area->GetDisplayNumber(), 2);
}

// The free frame holds "text\r" and its NUL (6 bytes): a message needing exactly as
// much does not take it, a shorter one does.
TEST_F(SquishPurgeTest, AFreeFrameIsReusedOnlyByAStrictlySmallerMessage) {
  auto area = Created(3, 1);
  for (const char* to : {"One", "Two", "Three", "Four"}) ASSERT_EQ(Post(*area, to, {"text"}), 0);
  const uint32_t freed = area->Header().firstFree;
  ASSERT_NE(freed, 0u);
  const uint32_t end = area->Header().endFrame;

  ASSERT_EQ(Post(*area, "Same", {"abcd"}), 0);  // 238 + 6 bytes: not strictly smaller
  EXPECT_EQ(area->CurrentFrameOffset(), end);
  EXPECT_GT(area->Header().endFrame, end);
  // The purge has freed another frame of the same length in the meantime; the
  // first one found of equal lengths is taken.
  const uint32_t end2 = area->Header().endFrame;
  ASSERT_EQ(Post(*area, "Less", {"abc"}), 0);
  EXPECT_EQ(area->CurrentFrameOffset(), freed);
  EXPECT_EQ(area->Header().endFrame, end2);
  const std::string sqd = Bytes("sqd");
  EXPECT_EQ(U32(sqd, freed + 12), 244u);  // the frame keeps its length
  EXPECT_EQ(U32(sqd, freed + 16), 243u);  // the message is shorter
  EXPECT_EQ(U16(sqd, freed + 24), kFrameMessage);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 5, 6}));
  const auto messages = Messages();
  EXPECT_EQ(messages[2].to, "Less");
  EXPECT_EQ(messages[2].text, "abc\r");
}

TEST_F(SquishPurgeTest, DeletingTheCurrentMessageFreesItsFrame) {
  auto area = Created();
  for (const char* to : {"One", "Two", "Three"}) ASSERT_EQ(Post(*area, to), 0);
  for (int32_t number : {2, 3, 1}) {
    area->FindFrom(number);
    ASSERT_EQ(area->GetNumber(), number);
    area->Delete();
    EXPECT_EQ(area->LastErrorCode(), 0);
    EXPECT_EQ(CheckSquishBase(Location()), "") << number;
  }
  EXPECT_EQ(Numbers(), std::vector<int32_t>{});
  EXPECT_EQ(area->Header().numMsgs, 0u);
  EXPECT_EQ(area->Header().nextUid, 4u);  // numbers are never given twice
  ASSERT_EQ(Post(*area, "Again"), 0);
  EXPECT_EQ(Numbers(), std::vector<int32_t>{4});
  EXPECT_EQ(CheckSquishBase(Location()), "");
}

TEST_F(SquishPurgeTest, AMaximumNotAboveTheKeptOnesPurgesNothing) {
  auto area = Created(2, 2);
  for (const char* to : {"One", "Two", "Three"}) ASSERT_EQ(Post(*area, to), 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(SquishPurgeTest, ALoweredMaximumPurgesDownToItInOneSave) {
  auto area = Created();
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Post(*area, "All"), 0);
  SetU32("sqd", kBhMaxMsgs, 3);
  ASSERT_EQ(Post(*area, "All"), 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 6, 7}));
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_EQ(Bytes("sqi").size(), 36u);
}

}  // namespace
}  // namespace veldc::poster
