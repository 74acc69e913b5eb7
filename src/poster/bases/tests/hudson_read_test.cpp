// The reading side of the Hudson driver: searching, reading text, rewriting,
// deleting and last-read numbers.

#include <filesystem>

#include "hudson_fixture.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

// Five messages: #1 Alice (board 1), #2 Bob (board 2), #3 bob (board 1),
// #4 Carol (board 2), #5 Bob (board 1).
class HudsonReadTest : public HudsonFixture {
 protected:
  // Numbers are given across the whole base in the order of posting, so the order of these calls
  // is what puts 1, 3 and 5 on board 1 and 2 and 4 on board 2. The areas close at the end, and
  // each test opens its own.
  void SetUp() override {
    auto one = Opened(1);
    auto two = Opened(2);
    ASSERT_EQ(Post(*one, "Alice", {"to alice"}), 0);
    ASSERT_EQ(Post(*two, "Bob", {"board two"}), 0);
    ASSERT_EQ(Post(*one, "bob", {"hello bob", "second line"}), 0);
    ASSERT_EQ(Post(*two, "Carol", {"carol"}), 0);
    ASSERT_EQ(Post(*one, "Bob", {"again"}), 0);
  }

  // The numbers the walk visits, starting with FindFrom(from).
  static std::vector<int> Walk(HudsonArea& area, int from, bool forward) {
    std::vector<int> numbers;
    area.FindFrom(from);
    // Going backwards, `from` does not affect the result. The forward search is run until nothing
    // is found, the position is set one past the last record, and FindPrevious steps onto the last
    // message of the board.
    if (!forward) {
      while (area.Found()) area.FindNext();
      area.SetPosition(area.IndexRecordCount());
      area.FindPrevious();
    }
    while (area.Found()) {
      // The searches only place the area on a record; the header has to be read before GetNumber
      // is asked.
      area.ReadHeader();
      numbers.push_back(area.GetNumber());
      forward ? area.FindNext() : area.FindPrevious();
    }
    return numbers;
  }
};

TEST_F(HudsonReadTest, FindWalksTheStoredMessagesOfTheBoard) {
  auto one = Opened(1);
  auto two = Opened(2);
  EXPECT_EQ(Walk(*one, 1, true), (std::vector<int>{1, 3, 5}));
  // Number 2 is on the other board, so the walk starts at the next one of this board, 3.
  EXPECT_EQ(Walk(*one, 2, true), (std::vector<int>{3, 5}));
  EXPECT_EQ(Walk(*one, 6, true), std::vector<int>{});
  EXPECT_EQ(Walk(*two, 0, true), (std::vector<int>{2, 4}));
  EXPECT_EQ(Walk(*one, 1, false), (std::vector<int>{5, 3, 1}));
  EXPECT_EQ(Walk(*Opened(3), 1, true), std::vector<int>{});
}

TEST_F(HudsonReadTest, FindCrossesTheIndexBuffer) {
  auto one = Opened(1);
  auto two = Opened(2);
  // Puts 600 records of board 2, numbers 6 to 605, between message 5 and the late one. Both
  // directions must pass over them all without stopping early or losing a message of board 1.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(Post(*two, "Filler", {"f"}), 0);
  ASSERT_EQ(Post(*one, "Late", {"late"}), 0);  // number 606, record 605
  std::vector<int> walked = Walk(*one, 4, true);
  EXPECT_EQ(walked, (std::vector<int>{5, 606}));
  EXPECT_EQ(Walk(*one, 1, false), (std::vector<int>{606, 5, 3, 1}));
}

TEST_F(HudsonReadTest, ReadingGivesBackWhatWasPosted) {
  auto one = Opened(1);
  one->FindFrom(3);
  ASSERT_TRUE(one->Found());
  one->ReadHeader();
  EXPECT_EQ(one->ReadError(), 0);
  EXPECT_EQ(one->GetNumber(), 3);
  EXPECT_EQ(one->GetTo(), "bob");
  EXPECT_EQ(one->GetFrom(), "Sysop");
  EXPECT_EQ(one->GetSubject(), "Subject");
  EXPECT_EQ(one->GetDate(), "06-01-95");
  // Post sets 12:34:56; the seconds are not kept.
  EXPECT_EQ(one->GetTime(), "12:34");
  EXPECT_EQ(one->GetBoard(), 1);
  EXPECT_TRUE(one->IsLocal() && one->IsPrivate());
  EXPECT_FALSE(one->IsEcho());  // local mail waits for no export
  one->ReadText();
  EXPECT_EQ(one->ReadError(), 0);
  // Each WriteLine ends its line with a return, and TextOf shows the returns that ReadWrappedLine
  // takes away.
  EXPECT_EQ(one->TextOf(), "hello bob\rsecond line\r");
  std::vector<std::string> lines;
  while (!one->AtTextEnd()) lines.push_back(one->ReadWrappedLine(79));
  EXPECT_EQ(lines, (std::vector<std::string>{"hello bob", "second line"}));
  // At the end of the text ReadChar gives 0 and stays there.
  EXPECT_EQ(one->ReadChar(), 0);
  EXPECT_TRUE(one->AtTextEnd());
}

TEST_F(HudsonReadTest, ReadWrappedLineBreaksAfterTheLastBlank) {
  // A line ends at a return, which leaves `wrapped` false, or at maxLen, which sets it. In "aaaa
  // bbbb cccc" with 10, the first ten characters end in a blank, so the line keeps that blank and
  // "cccc" follows. A word longer than the line is cut: "abcdefgh" with 4 gives "abcd" and "efgh".
  // The soft return 0x8D and the line feed are dropped and break nothing.
  struct Case {
    std::string text;
    uint16_t maxLen;
    std::vector<std::pair<std::string, bool>> lines;  // text and LastLineWrapped
  } cases[] = {
      {"aaaa bbbb cccc\r", 10, {{"aaaa bbbb ", true}, {"cccc", false}}},
      {"abcdef ghi\r", 6, {{"abcdef", true}, {"ghi", false}}},  // the blank it broke at is dropped
      {"ab  cd\r", 3, {{"ab ", true}, {"cd", false}}},  // the blank after the break goes too
      {"one\r\rtwo\r", 79, {{"one", false}, {"", false}, {"two", false}}},
      {"soft\x8D"
       "line\nfeed\r",
       79,
       {{"softlinefeed", false}}},
      {"abcdefgh", 4, {{"abcd", true}, {"efgh", true}}},
  };
  for (const Case& c : cases) {
    auto area = Opened(1);
    area->BeginMessage();
    // WriteText adds no return per line as WriteLine does, so a case decides for itself where its
    // text ends.
    area->WriteText(c.text);
    ASSERT_EQ(area->Save(), 0);
    // No search comes first: after Save the area stands on the message just saved.
    area->ReadHeader();
    area->ReadText();
    for (const auto& [line, wrapped] : c.lines) {
      ASSERT_FALSE(area->AtTextEnd()) << c.text;
      EXPECT_EQ(area->ReadWrappedLine(c.maxLen), line) << c.text;
      EXPECT_EQ(area->LastLineWrapped(), wrapped) << c.text << " / " << line;
    }
    // "efgh" fills its line before the added return is reached, so it counts as wrapped and the
    // return is still unread.
    if (c.text.back() != '\r') {
      // Save ended the text with a return: it reads as one empty last line.
      EXPECT_EQ(area->ReadWrappedLine(c.maxLen), "");
    }
    EXPECT_TRUE(area->AtTextEnd()) << c.text;
    EXPECT_EQ(area->ReadWrappedLine(c.maxLen), "");
  }
}

// A position holds the number of blocks loaded so far in its upper 16 bits and the characters
// taken from the current block in the lower 16.
TEST_F(HudsonReadTest, TextPositionsCanBeSavedAndRestored) {
  auto area = Opened(1);
  area->BeginMessage();
  // The 255 letters fill the first block exactly, so "bc" and the closing return fall into a
  // second one.
  area->WriteText(std::string(255, 'a') + "bc");
  ASSERT_EQ(area->Save(), 0);
  area->ReadText();
  for (int i = 0; i < 255; ++i) ASSERT_EQ(area->ReadChar(), 'a');
  int32_t pos = area->GetTextPosition();
  // All of block 1 is used but block 2 is not loaded yet. It is loaded by the next ReadChar, which
  // gives 2 and 1.
  EXPECT_EQ(pos, (1 << 16) | 255);
  EXPECT_EQ(area->ReadChar(), 'b');
  EXPECT_EQ(area->GetTextPosition(), (2 << 16) | 1);
  // Goes back across a block boundary, so the first block must be fetched again for 'b' to come
  // next.
  area->SetTextPosition(pos);
  EXPECT_EQ(area->ReadChar(), 'b');
  EXPECT_EQ(area->ReadChar(), 'c');
  EXPECT_EQ(area->ReadChar(), '\r');
  EXPECT_TRUE(area->AtTextEnd());
}

TEST_F(HudsonReadTest, AMissingTextIsReported) {
  auto one = Opened(1);
  one->FindFrom(5);
  one->ReadHeader();
  // Each of the five messages takes one block, so four blocks leave out only the last. The header
  // was read before the cut and is still good; the failure belongs to ReadText alone.
  fs::resize_file(dir / "msgtxt.bbs", 256 * 4);  // message 5's block is gone
  one->ReadText();
  EXPECT_EQ(one->ReadError(), kHudsonReadShort);
  // A text that can't be read counts as ended, so loops that read until AtTextEnd stop.
  EXPECT_TRUE(one->AtTextEnd());
}

TEST_F(HudsonReadTest, AddressedSearchFindsUnreceivedMailOfThisBoardInAnyCase) {
  auto one = Opened(1);
  std::vector<int> found;
  // The addressed search makes the number available by itself, with no ReadHeader as in Walk.
  for (one->FindAddressedFirst("BOB", ""); one->AddressedFound(); one->FindAddressedNext())
    found.push_back(one->GetNumber());
  EXPECT_EQ(found, (std::vector<int>{3, 5}));  // Bob on board 2 is not this area's

  // A message matches if it is addressed to either of the two names.
  one->FindAddressedFirst("nobody", "alice");
  ASSERT_TRUE(one->AddressedFound());
  EXPECT_EQ(one->GetNumber(), 1);
  one->FindAddressedNext();
  EXPECT_FALSE(one->AddressedFound());
  one->FindAddressedFirst("", "");  // an empty name matches nothing stored
  EXPECT_FALSE(one->AddressedFound());

  // Marking #3 received takes it out of the search.
  one->FindAddressedFirst("bob", "");
  // The search has stopped on message 3, so that is the one marked. Its record is the third, at 36
  // * 2 in msgtoidx.bbs.
  one->SetReceived(true);
  one->RewriteHeader();
  EXPECT_EQ(one->ReadError(), 0);
  EXPECT_EQ(Str(Bytes("msgtoidx.bbs"), 36 * 2), "* Received *");
  one->FindAddressedFirst("bob", "");
  ASSERT_TRUE(one->AddressedFound());
  EXPECT_EQ(one->GetNumber(), 5);
}

TEST_F(HudsonReadTest, DeletedMessagesAreMarkedEverywhereAndSkipped) {
  auto one = Opened(1);
  one->FindFrom(3);
  one->ReadHeader();
  one->Delete();
  EXPECT_EQ(one->ReadError(), 0);
  // The counters count the messages left, once however often one is deleted.
  one->Delete();
  const std::string info = Bytes("msginfo.bbs");
  // The total falls from 5 to 4 and board 1 from 3 to 2, once for two calls of Delete. Board 2, at
  // offset 8, keeps its 2.
  EXPECT_EQ(U16(info, 4), 4);
  EXPECT_EQ(U16(info, 6), 2);
  EXPECT_EQ(U16(info, 8), 2);
  const std::string idx = Bytes("msgidx.bbs");
  // The deleted record keeps its place and its number becomes 0xFFFF, so the records of the four
  // files stay in step and later messages don't move.
  EXPECT_EQ(U16(idx, 3 * 2), 0xFFFF);
  EXPECT_EQ(static_cast<uint8_t>(Bytes("msghdr.bbs")[187 * 2 + 24]) & 0x01, 0x01);
  EXPECT_EQ(Str(Bytes("msgtoidx.bbs"), 36 * 2), "* Deleted *");
  EXPECT_EQ(Walk(*one, 1, true), (std::vector<int>{1, 5}));
  // Board n is at index n - 1, and a board without messages gives 0.
  std::array<uint16_t, hudson::kBoards> high{};
  one->GetHighNumbersByBoard(high);
  EXPECT_EQ(high[0], 5);
  EXPECT_EQ(high[1], 4);
  EXPECT_EQ(high[2], 0);
  one->FindFrom(5);
  one->ReadHeader();
  one->Delete();
  one->GetHighNumbersByBoard(high);
  // With 5 and 3 both deleted, 1 is the highest left on board 1.
  EXPECT_EQ(high[0], 1);
}

TEST_F(HudsonReadTest, CountersAndCounts) {
  auto one = Opened(1);
  EXPECT_EQ(one->CountMessages(), 3);
  EXPECT_EQ(Opened(2)->CountMessages(), 2);
  EXPECT_EQ(one->GetTotalMessages(), 5);
  EXPECT_EQ(one->GetHighNumber(), 5);
  EXPECT_EQ(one->GetLowNumber(), 1);
  // Counts the records of all boards, unlike CountMessages, which counts only its own.
  EXPECT_EQ(one->IndexRecordCount(), 5u);
  EXPECT_EQ(one->SeekAllToEnd(), 0);
  EXPECT_EQ(one->SeekIndexesTo(2), 0);
}

TEST_F(HudsonReadTest, LastReadNumbersPerUserAndBoard) {
  auto one = Opened(1);
  auto two = Opened(2);
  EXPECT_EQ(one->GetLastRead(3), 0);  // no file yet
  // Users count from 0 and each has 400 bytes, two per board. User 3 on board 2 is at 3 * 400 + 2,
  // and the file grows to four records to hold it.
  two->SetLastRead(3, 42);
  EXPECT_EQ(two->ReadError(), 0);
  one->SetLastRead(0, 7);
  const std::string file = Bytes("lastread.bbs");
  ASSERT_EQ(file.size(), 4 * 400u);
  EXPECT_EQ(U16(file, 3 * 400 + 2), 42);
  EXPECT_EQ(U16(file, 0), 7);
  EXPECT_EQ(two->GetLastRead(3), 42);
  EXPECT_EQ(one->GetLastRead(3), 0);
  EXPECT_EQ(one->GetLastRead(9), 0);  // beyond the file
  std::array<uint16_t, hudson::kBoards> record{};
  one->ReadLastReadRecord(3, record);
  EXPECT_EQ(record[1], 42);
  EXPECT_EQ(record[0], 0);
  // Filled with ones first, so the zeros expected after reading past the end must have been
  // written by the call.
  record.fill(1);
  one->ReadLastReadRecord(9, record);
  EXPECT_EQ(record, (std::array<uint16_t, hudson::kBoards>{}));

  testing::TempDir elsewhere;
  PosterSettings s;
  s.commitAfterSave = false;
  s.lastReadDirectory = elsewhere.str();
  ScopedPosterSettings scoped(s);
  // The area is already open, yet the new directory is used at once. User 1 needs two records
  // there, hence 800 bytes, and user 0 is filled in.
  one->SetLastRead(1, 5);
  EXPECT_EQ(testing::ReadFile(elsewhere / "lastread.bbs").size(), 800u);
  EXPECT_EQ(one->GetLastRead(1), 5);
}

}  // namespace
}  // namespace veldc::poster
