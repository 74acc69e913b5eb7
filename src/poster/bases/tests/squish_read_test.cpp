// Reading stored messages back: positions, text, personal mail, rewritten headers and
// last-read numbers.

#include "squish_fixture.h"

namespace veldc::poster {
namespace {

using namespace squish;
using SquishReadTest = SquishFixture;

// The fourth post goes over the maximum of three and purges message 2, which leaves 1, 3 and 4.
// Numbers and places then differ: message 3 is at place 2.
TEST_F(SquishReadTest, FindWalksTheIndexByNumberForwardAndBackward) {
  auto area = Created(3, 1);
  for (const char* to : {"One", "Two", "Three", "Four"}) ASSERT_EQ(Post(*area, to), 0);
  struct Step {
    int32_t number;  // -1: not found
    int32_t place;
  };
  area->FindFrom(2);  // 2 is gone: the next one
  std::vector<Step> forward;
  for (; area->Found(); area->FindNext())
    forward.push_back({area->GetNumber(), area->GetDisplayNumber()});
  ASSERT_EQ(forward.size(), 2u);
  EXPECT_EQ(forward[0].number, 3);
  EXPECT_EQ(forward[0].place, 2);
  EXPECT_EQ(forward[1].number, 4);
  EXPECT_EQ(forward[1].place, 3);
  // The loop has run past the last entry, so there is no current message.
  EXPECT_EQ(area->GetNumber(), -1);

  area->FindFrom(4);
  area->FindPrevious();
  EXPECT_EQ(area->GetNumber(), 3);
  area->FindPrevious();
  EXPECT_EQ(area->GetNumber(), 1);
  area->FindPrevious();
  EXPECT_FALSE(area->Found());
  // No number is 5 or higher, so the search ends with nothing found instead of falling back to 4.
  area->FindFrom(5);
  EXPECT_FALSE(area->Found());
  // Positions start at 1, and a lower one is raised to it.
  area->SetPosition(0);
  EXPECT_EQ(area->GetPosition(), 1);
  EXPECT_EQ(area->GetHighNumber(), 4);
}

TEST_F(SquishReadTest, TheHeaderAndTextComeBackAsSaved) {
  auto area = Created();
  area->BeginMessage();
  area->WriteLine("aaaa bbbb cccc");
  area->WriteLine("second");
  area->SetFrom("Sysop");
  area->SetTo("Jane Sample");
  area->SetSubject("Your Access");
  area->SetDate("12-31-99");
  area->SetTime("23:59:58");
  area->SetReplyTo(7);
  area->SetFirstReply(9);
  area->SetOrigAddress({2, 250, 11, 4});
  area->SetDestAddress({2, 250, 10, 3});
  area->SetCrash(true);
  area->SetEcho(false);
  ASSERT_EQ(area->Save(), 0);

  // A second area reads the message back, so the values come from the files and not from the
  // fields the first one still holds.
  auto reader = Opened();
  reader->FindFrom(1);
  reader->ReadHeader();
  reader->ReadText();
  EXPECT_EQ(reader->GetFrom(), "Sysop");
  EXPECT_EQ(reader->GetTo(), "Jane Sample");
  EXPECT_EQ(reader->GetSubject(), "Your Access");
  EXPECT_EQ(reader->GetDate(), "12-31-99");
  EXPECT_EQ(reader->GetTime(), "23:59:00");  // seconds are not kept
  EXPECT_EQ(reader->GetReplyTo(), 7);
  EXPECT_EQ(reader->GetFirstReply(), 9);
  FidoAddress orig, dest;
  reader->GetOrigAddress(orig);
  reader->GetDestAddress(dest);
  EXPECT_EQ(orig, (FidoAddress{2, 250, 11, 4}));
  EXPECT_EQ(dest, (FidoAddress{2, 250, 10, 3}));
  EXPECT_TRUE(reader->IsCrash());
  EXPECT_FALSE(reader->IsEcho());
  EXPECT_FALSE(reader->IsDeleted());
  EXPECT_EQ(reader->GetBoard(), 0);
  // The line breaks after a space, and that space counts towards the width: "aaaa bbbb " is
  // exactly 10 characters.
  EXPECT_EQ(reader->ReadWrappedLine(10), "aaaa bbbb ");
  // Tells a break made for the width from the end of a stored line, as with "cccc" below.
  EXPECT_TRUE(reader->LastLineWrapped());
  EXPECT_EQ(reader->ReadWrappedLine(10), "cccc");
  EXPECT_FALSE(reader->LastLineWrapped());
  EXPECT_EQ(reader->ReadWrappedLine(10), "second");
  EXPECT_TRUE(reader->AtTextEnd());  // the NUL ends the text
  EXPECT_EQ(reader->ReadWrappedLine(10), "");
  reader->RewindText();
  EXPECT_EQ(reader->ReadChar(), 'a');
  EXPECT_EQ(reader->GetTextPosition(), 1);
}

// A received message stays in the index under its receiver's hash with the top bit
// set, so that personal-mail scans of other programs pass over it.
TEST_F(SquishReadTest, PersonalMailIsFoundUntilItIsMarkedReceived) {
  auto area = Created();
  for (const char* to : {"Jane Sample", "All", "JANE SAMPLE", "Bob"}) ASSERT_EQ(Post(*area, to), 0);
  // Each call starts a new scan and moves the area's current message, which is why the steps below
  // call FindFrom again before they touch message 3.
  auto found = [&](const std::string& name, const std::string& alias) {
    std::vector<int32_t> numbers;
    for (area->FindAddressedFirst(name, alias); area->AddressedFound(); area->FindAddressedNext())
      numbers.push_back(area->GetNumber());
    return numbers;
  };
  // Case does not matter: messages 1 and 3 spell the name differently, and both match.
  EXPECT_EQ(found("jane sample", ""), (std::vector<int32_t>{1, 3}));
  // A match on the alias is enough. When both names are empty, nothing matches.
  EXPECT_EQ(found("Nobody", "bob"), (std::vector<int32_t>{4}));
  EXPECT_EQ(found("", ""), std::vector<int32_t>{});

  area->FindFrom(3);
  // The header is read before the flag is changed, so that the rewrite puts the other fields back
  // as they were.
  area->ReadHeader();
  area->SetReceived(true);
  area->RewriteHeader();
  EXPECT_EQ(area->LastErrorCode(), 0);
  const std::string sqi = Bytes("sqi");
  // Index entries are 12 bytes with the hash at offset 8, so the hash of the third message is at 2
  // * 12 + 8 = 32.
  EXPECT_EQ(U32(sqi, 2 * 12 + 8), SquishHash("JANE SAMPLE") | 0x80000000u);
  // The attributes come first in the message header, right after the 28 bytes of frame header.
  EXPECT_EQ(U32(Bytes("sqd"), area->CurrentFrameOffset() + 28) & kAttrReceived, kAttrReceived);
  EXPECT_EQ(found("Jane Sample", ""), std::vector<int32_t>{1});
  EXPECT_EQ(CheckSquishBase(Location()), "");

  area->FindFrom(3);
  area->ReadHeader();
  area->SetReceived(false);
  area->RewriteHeader();
  // Clearing the flag also takes the top bit off the hash, and the message is found again.
  EXPECT_EQ(U32(Bytes("sqi"), 2 * 12 + 8), SquishHash("JANE SAMPLE"));
  EXPECT_EQ(found("Jane Sample", ""), (std::vector<int32_t>{1, 3}));
}

// The first area still has message 2 as its current one when a second area deletes it. The rewrite
// must notice this and report it, not write into the freed frame.
TEST_F(SquishReadTest, RewritingAMessageDeletedMeanwhileChangesNothing) {
  auto area = Created();
  for (const char* to : {"One", "Two"}) ASSERT_EQ(Post(*area, to), 0);
  area->FindFrom(2);
  area->ReadHeader();
  auto other = Opened();
  other->FindFrom(2);
  other->Delete();
  // Copied after the deletion, so the comparison below covers the rewrite alone.
  const std::string sqd = Bytes("sqd");
  area->SetSubject("changed");
  area->RewriteHeader();
  EXPECT_EQ(area->LastErrorCode(), kSquishNoMessage);
  EXPECT_EQ(Bytes("sqd"), sqd);
}

TEST_F(SquishReadTest, LastReadNumbersAreKeptPerUserInTheLastReadFile) {
  auto area = Created();
  EXPECT_EQ(area->GetLastRead(3), 0);
  area->SetLastRead(3, 42);
  // User n has four bytes at offset 4 * n, so user 3 starts at 12 and the slots before it are
  // filled with zeros. The explicit length of 4 is needed because the literal holds NULs.
  EXPECT_EQ(Bytes("sql"), std::string(12, '\0') + std::string("\x2A\0\0\0", 4));
  area->SetLastRead(0, 5);
  EXPECT_EQ(area->GetLastRead(0), 5);
  EXPECT_EQ(area->GetLastRead(3), 42);
  // User 4 would start at 16, just past the end of the file, and reads as 0, as does a negative
  // user.
  EXPECT_EQ(area->GetLastRead(4), 0);
  EXPECT_EQ(area->GetLastRead(-1), 0);
  // Writing user 0 reused its slot and the reads added nothing, so the file still ends after user
  // 3.
  EXPECT_EQ(Bytes("sql").size(), 16u);
}

}  // namespace
}  // namespace veldc::poster
