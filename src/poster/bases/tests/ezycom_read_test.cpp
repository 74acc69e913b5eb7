// Reading Ezycom messages back: walking the area, texts, searches, rewriting and
// deleting headers, and last-read numbers in the combined last-read file.

#include <filesystem>

#include "ezycom_fixture.h"
#include "platform/dos_error.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

// Every test starts with area 7 open and messages 1 to 4 in it. Message 2 has its receiver in
// lower case and is unread, 3 is the same name already received, and 4 goes to the alias; the
// expected numbers below depend on this order.
class EzycomReadTest : public EzycomFixture {
 protected:
  void SetUp() override {
    area = Opened(7);
    ASSERT_TRUE(area);
    ASSERT_EQ(Post(*area, "Sysop", {"First line", "second line"}, "01-02-05"), 0);
    ASSERT_EQ(Post(*area, "jane sample", {"For Jane"}), 0);
    ASSERT_EQ(Post(*area, "Jane Sample", {"Read by Jane"}, "06-01-95", true), 0);
    ASSERT_EQ(Post(*area, "J. Sample", {"For her alias"}), 0);
  }

  std::vector<int32_t> Addressed(const std::string& name, const std::string& alias) {
    std::vector<int32_t> numbers;
    // Going back to the first message makes a search independent of where the previous one
    // stopped.
    area->SetPosition(1);
    for (area->FindAddressedFirst(name, alias); area->AddressedFound(); area->FindAddressedNext())
      numbers.push_back(area->GetNumber());
    return numbers;
  }

  std::unique_ptr<EzycomArea> area;
};

TEST_F(EzycomReadTest, WalkingTheAreaReadsEveryHeaderAndText) {
  std::vector<int32_t> numbers;
  for (area->FindFrom(2); area->Found(); area->FindNext()) numbers.push_back(area->GetNumber());
  EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3, 4}));
  numbers.clear();
  // The forward walk leaves the position on message 4 when it finds no more, so the first step
  // back gives 3.
  for (area->FindPrevious(); area->Found(); area->FindPrevious())
    numbers.push_back(area->GetNumber());
  EXPECT_EQ(numbers, (std::vector<int32_t>{3, 2, 1}));

  area->SetPosition(1);
  area->ReadHeader();
  ASSERT_EQ(area->ReadError(), 0);
  EXPECT_EQ(area->GetTo(), "Sysop");
  EXPECT_EQ(area->GetFrom(), "Pieter Smit");
  EXPECT_EQ(area->GetDate(), "01-02-05");
  EXPECT_EQ(area->GetTime(), "12:34");
  EXPECT_TRUE(area->IsPrivate());
  EXPECT_TRUE(area->IsLocal());
  EXPECT_FALSE(area->IsReceived());
  area->ReadText();
  ASSERT_EQ(area->ReadError(), 0);
  std::vector<std::string> lines;
  while (!area->AtTextEnd()) lines.push_back(area->ReadWrappedLine(6));
  // At width 6, "First " fits with its space, while "second" fills the line and the space after it
  // is dropped. The end of a written line also ends the wrapped one.
  EXPECT_EQ(lines, (std::vector<std::string>{"First ", "line", "second", "line"}));
  EXPECT_EQ(area->GetHighNumber(), 4);
  EXPECT_EQ(area->CountMessages(), 4);

  area->SetPosition(5);
  area->ReadHeader();
  EXPECT_EQ(area->ReadError(), kEzycomNoMessage);
}

TEST_F(EzycomReadTest, AddressedSearchesIgnoreCaseAndSkipReadMail) {
  EXPECT_EQ(Addressed("JANE SAMPLE", ""), (std::vector<int32_t>{2}));
  // Name and alias are matched in one pass, so the numbers come in message order; 3 is left out
  // because it was received.
  EXPECT_EQ(Addressed("Jane Sample", "j. sample"), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(Addressed("Nobody", ""), (std::vector<int32_t>{}));
  area->SetPosition(2);
  area->Delete();
  ASSERT_EQ(area->ReadError(), 0);
  EXPECT_EQ(Addressed("Jane Sample", "J. Sample"), (std::vector<int32_t>{4}));
}

TEST_F(EzycomReadTest, RewrittenAndDeletedHeadersAreStored) {
  area->SetPosition(4);
  // The header is loaded before the setters so that the rewrite keeps the fields they do not
  // touch.
  area->ReadHeader();
  area->SetReceived(true);
  area->SetSubject("Changed");
  area->RewriteHeader();
  ASSERT_EQ(area->ReadError(), 0);
  // The header in memory is still that of message 4. Delete must mark message 3 without storing
  // those fields over it, which its unchanged subject proves at the end.
  area->SetPosition(3);
  area->Delete();
  ASSERT_EQ(area->ReadError(), 0);
  ASSERT_EQ(area->Close(), 0);
  const std::string h = Bytes("AREA1/msgh007.bbs");
  // Message n starts at (n - 1) * 186, and its subject is a length byte at 113 followed by the
  // characters.
  EXPECT_EQ(Str(h, 3 * 186 + 113), "Changed");
  EXPECT_EQ(h[3 * 186 + 30] & 0x10, 0x10);
  EXPECT_EQ(h[2 * 186 + 30] & 0x11, 0x11);  // deleted, and still received
  EXPECT_EQ(Str(h, 2 * 186 + 113), "Subject");
}

TEST_F(EzycomReadTest, ATextOutsideTheTextFileIsCode400) {
  area->SetPosition(2);
  area->ReadHeader();
  const uint32_t size = static_cast<uint32_t>(Bytes("AREA1/msgt007.bbs").size());
  // The first offset is just past the last byte, where no text can start; the last would be
  // negative as a signed 32-bit number.
  for (uint32_t offset : {size, size + 10, 0x80000000u}) {
    SCOPED_TRACE(offset);
    std::string h = Bytes("AREA1/msgh007.bbs");
    // Message 2's header begins at 186 and holds its text offset at byte 4, low byte first.
    for (int i = 0; i < 4; ++i) h[186 + 4 + i] = static_cast<char>(offset >> (8 * i));
    testing::WriteFile(dir / "AREA1/msgh007.bbs", h);
    area->ReadHeader();
    area->ReadText();
    EXPECT_EQ(area->ReadError(), kEzycomBadText);
    // A failed read leaves the text at its end, so a loop that reads lines until then stops at
    // once.
    EXPECT_TRUE(area->AtTextEnd());
  }
}

TEST_F(EzycomReadTest, LastReadNumbersLiveInTheUsersRecord) {
  area->SetLastRead(2, 3);
  ASSERT_EQ(area->ReadError(), 0);
  EXPECT_EQ(area->GetLastRead(2), 3);
  EXPECT_EQ(area->GetLastRead(1), 0);
  const std::string file = Bytes("lastcomb.bbs");
  // Writing for user 2 makes the file three records long, with users 0 and 1 zeroed; a zero entry
  // reads as 0.
  ASSERT_EQ(file.size(), 3 * 2176u);
  EXPECT_EQ(U16(file, 2 * 2176 + 14), 4);  // area 7: the number plus one

  auto far = Opened(117);  // the eighth group of 16: a flag word and 16 entries each
  ASSERT_TRUE(far);
  far->SetLastRead(0, 41);
  ASSERT_EQ(far->ReadError(), 0);
  // Seven groups come before area 117's, so eight flag words and 116 entries precede its own: word
  // 124, or byte 248. The stored value is 41 + 1.
  EXPECT_EQ(U16(Bytes("lastcomb.bbs"), 2 * (7 + 117)), 42);
}

TEST_F(EzycomReadTest, TheLastReadFileFollowsItsSettings) {
  testing::TempDir elsewhere;
  PosterSettings s;
  // These settings start from the defaults, so the fixture's choice not to commit has to be
  // repeated.
  s.commitAfterSave = false;
  s.lastReadDirectory = elsewhere.str();
  s.lastReadRecordLength = 100;
  ScopedPosterSettings scoped(s);
  area->SetLastRead(1, 9);
  ASSERT_EQ(area->ReadError(), 0);
  EXPECT_EQ(area->GetLastRead(1), 9);
  // User 1's record now starts at 100, and area 7's entry keeps its place 14 bytes in.
  EXPECT_EQ(U16(testing::ReadFile(elsewhere / "lastcomb.bbs"), 100 + 14), 10);
  EXPECT_FALSE(testing::Exists(dir / "lastcomb.bbs"));

  // An entry that would reach into the next user's record is refused.
  s.lastReadRecordLength = 14;
  // Area 7's entry takes bytes 14 and 15, so a 14-byte record ends right before it. For user 1 it
  // would fall on bytes 28 and 29, where user 2's record starts.
  ScopedPosterSettings tooShort(s);
  area->SetLastRead(1, 9);
  EXPECT_EQ(area->ReadError(), kEzycomBadLastRead);
  EXPECT_EQ(area->GetLastRead(1), 0);
}

}  // namespace
}  // namespace veldc::poster
