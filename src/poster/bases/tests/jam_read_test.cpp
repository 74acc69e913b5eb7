// Reading, searching, rewriting and deleting messages of a JAM base, and last-read
// records.

#include "jam_fixture.h"
#include "poster/date_time.h"

namespace veldc::poster {
namespace {

using JamReadTest = JamFixture;

// The numbers FindNext walks from a number on, or FindPrevious back from it.
std::vector<int32_t> Walk(JamArea& area, int32_t from, bool forward = true) {
  std::vector<int32_t> numbers;
  // The walk starts on the first undeleted message at or after the given number: with 4 deleted, a
  // walk from 4 begins at 5. The numbers come from the position, so no header has to be read.
  for (area.FindFrom(from); area.Found(); forward ? area.FindNext() : area.FindPrevious())
    numbers.push_back(area.GetPosition());
  return numbers;
}

TEST_F(JamReadTest, AHeaderIsReadBackWithItsControlLines) {
  auto area = Created();
  area->BeginMessage();
  area->WriteKludge("\x01MSGID: 2:250/10 12345678");
  area->WriteKludge("\x01REPLY: 2:250/10 87654321");
  area->WriteKludge("\x01PID: VELDCHIT");
  // The literal is split because C is a hex digit: in one piece, "\x01C" would be read as the
  // single escape 0x1C.
  area->WriteKludge(
      "\x01"
      "CHRS: IBMPC 2");
  area->WriteKludge("\x01PATH: 250/10");
  area->WriteLine("Hello there");
  area->WriteLine("second line");
  area->SetFrom("Sysop");
  area->SetTo("Jane Sample");
  area->SetSubject("Your Access");
  area->SetDate("06-15-95");
  area->SetTime("14:30");
  area->SetPrivate(true);
  area->SetLocal(true);
  area->SetOrigAddress({2, 250, 11, 0});
  area->SetDestAddress({2, 250, 10, 3});
  ASSERT_EQ(area->Save(), 0);
  const int32_t number = area->GetNumber();

  // A second area object reads the message, so the values must come from the files and not from
  // what the writer still holds in memory.
  auto reader = Area();
  ASSERT_EQ(reader->Open(), 0);
  reader->SetPosition(number);
  reader->ReadHeader();
  ASSERT_EQ(reader->ReadError(), 0);
  EXPECT_EQ(reader->GetNumber(), 1);
  EXPECT_EQ(reader->GetFrom(), "Sysop");
  EXPECT_EQ(reader->GetTo(), "Jane Sample");
  EXPECT_EQ(reader->GetSubject(), "Your Access");
  EXPECT_EQ(reader->GetDate(), "06-15-95");
  EXPECT_EQ(reader->GetTime(), "14:30");
  FidoAddress orig, dest;
  reader->GetOrigAddress(orig);
  reader->GetDestAddress(dest);
  EXPECT_EQ(orig, (FidoAddress{2, 250, 11, 0}));
  EXPECT_EQ(dest, (FidoAddress{2, 250, 10, 3}));
  // The echo flag is expected although no setter for it was called above.
  EXPECT_TRUE(reader->IsPrivate() && reader->IsLocal() && reader->IsEcho());
  EXPECT_FALSE(reader->IsReceipt() || reader->IsDeleted() || reader->IsReceived());
  const std::string kludges =
      "\x01MSGID: 2:250/10 12345678\r\x01REPLY: 2:250/10 87654321\r\x01PID: VELDCHIT\r\x01"
      "CHRS: IBMPC 2\r\x01PATH: 250/10\r";
  EXPECT_EQ(reader->ControlLines(), kludges);

  // Reading by character gives the control lines first, each closed by a return, and then the
  // body. Text positions count from the first control line, so the size of the control lines is
  // the position of "Hello".
  reader->ReadText();
  std::string all;
  while (!reader->AtTextEnd()) all += static_cast<char>(reader->ReadChar());
  EXPECT_EQ(all, kludges + "Hello there\rsecond line\r");
  reader->SetTextPosition(static_cast<int32_t>(kludges.size()));
  // "Hello there" has 11 characters and the eighth falls inside "there", so the line ends after
  // the blank at six. The rest comes with the next call, where the stored return ends the line and
  // the wrapped flag goes off.
  EXPECT_EQ(reader->ReadWrappedLine(8), "Hello ");
  EXPECT_TRUE(reader->LastLineWrapped());
  EXPECT_EQ(reader->ReadWrappedLine(80), "there");
  EXPECT_FALSE(reader->LastLineWrapped());
  EXPECT_EQ(reader->StoredText(), "Hello there\rsecond line\r");
}

// Hours below ten are shown with a blank in place of the zero, so 09:05 comes back as " 9:05" and
// midnight as " 0:00".
TEST_F(JamReadTest, TimesAreShownAsTheirPatternsGiveThem) {
  struct Case {
    const char* date;
    const char* time;
    const char* shownDate;
    const char* shownTime;
  } cases[] = {{"06-15-95", "14:30", "06-15-95", "14:30"},
               {"01-02-03", "09:05", "01-02-03", " 9:05"},
               {"12-31-79", "00:00", "12-31-79", " 0:00"}};
  auto area = Created();
  for (const Case& c : cases) {
    area->BeginMessage();
    area->SetDate(c.date);
    area->SetTime(c.time);
    ASSERT_EQ(area->Save(), 0);
    // Save leaves the area on the message just written, so the header can be read without setting
    // a position.
    area->ReadHeader();
    EXPECT_EQ(area->GetDate(), c.shownDate);
    EXPECT_EQ(area->GetTime(), c.shownTime);
  }
}

// The stamp text keeps the last day's date: every minute of days read forwards,
// backwards and across the ends of months, years and the 32-bit range, with the
// seconds that end a minute, give what the date patterns give.
TEST(JamStampTextTest, EveryMinuteOfTheDaysShowsAsItsPatternsGiveIt) {
  // The order matters as much as the days: 11016 to 11017 crosses the end of February 2000, 11017
  // to 10955 jumps back, and 49710 to 49709 steps back by one day.
  const uint32_t days[] = {0,     1,     10956, 11016, 11017,
                           10955, 18262, 24837, 49710, 49709};  // 2000-01-01, 2000-02-29, ...
  // One object serves all the days, so a date kept from an earlier day would show up as a wrong
  // text on the next.
  jam::StampText stamp;
  std::string date, time;
  for (uint32_t day : days) {
    for (uint32_t minute = 0; minute < 24 * 60; ++minute) {
      // The sum is made in 64 bits so that it can pass the 32-bit range without wrapping. Even
      // minutes are tried at second 0, odd ones at second 59.
      const uint64_t at = uint64_t{day} * 86400 + minute * 60 + (minute % 2 == 0 ? 0 : 59);
      // Day 49710 starts at 4294944000, which leaves 23295 seconds. Minute 388 (23280) is the last
      // one checked there; minute 389 with its 59 seconds lies beyond the range.
      if (at > UINT32_MAX) break;
      const auto written = static_cast<uint32_t>(at);
      stamp.Format(written, &date, &time);
      const DateTime t = UnixToDateTime(written);
      ASSERT_EQ(date, FormatDateTime(t, "MM-DD-YY")) << written;
      ASSERT_EQ(time, FormatDateTime(t, "HH:II")) << written;
    }
  }
}

TEST_F(JamReadTest, ALongTextIsReadInBlocks) {
  auto area = Created();
  std::string text;
  // Counting numbers make the text differ from place to place, so a block read from the wrong
  // offset does not compare equal.
  for (int i = 0; text.size() < 12000; ++i) text += std::to_string(i) + " ";
  area->BeginMessage();
  area->WriteText(text);
  ASSERT_EQ(area->Save(), 0);
  area->ReadHeader();
  area->ReadText();
  std::string read;
  while (!area->AtTextEnd()) read += static_cast<char>(area->ReadChar());
  // The text ends in a blank and not in a return, so saving adds a return and a line feed.
  // EXPECT_TRUE keeps a failure from printing both long texts.
  EXPECT_TRUE(read == text + "\r\n");
  // The position jumps ahead and then far back, so a character must come from the block that holds
  // it and not from the one read last.
  area->SetTextPosition(8000);
  EXPECT_EQ(static_cast<char>(area->ReadChar()), text[8000]);
  area->SetTextPosition(3);
  EXPECT_EQ(static_cast<char>(area->ReadChar()), text[3]);
}

TEST_F(JamReadTest, DeletedMessagesAreSkippedAndCountedOffOnce) {
  auto area = Created();
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Post(*area, "All", {std::to_string(i)}), 0);
  for (int32_t n : {2, 4}) {
    area->SetPosition(n);
    area->ReadHeader();
    area->Delete();
    EXPECT_EQ(area->ReadError(), 0);
    EXPECT_TRUE(area->IsDeleted());
  }
  area->SetPosition(4);
  area->ReadHeader();
  area->Delete();  // already deleted
  // Message 4 was deleted twice, yet the walks and the counts below must show two deletions.
  EXPECT_EQ(Walk(*area, 1), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(Walk(*area, 4), (std::vector<int32_t>{5}));
  EXPECT_EQ(Walk(*area, 5, false), (std::vector<int32_t>{5, 3, 1}));
  EXPECT_EQ(area->CountMessages(), 3);
  const std::string jhr = Bytes(".jhr");
  // The modification counter at offset 8 went up for five saves and two deletions, and the active
  // count at 12 is five less two. The second deletion of message 4 touches neither.
  EXPECT_EQ(U32(jhr, 8), 7u);
  EXPECT_EQ(U32(jhr, 12), 3u);
  const std::string jdx = Bytes(".jdx");
  // Index records take eight bytes, a name CRC and a header offset, so messages 2 and 4 have
  // theirs at 8 and 24. A deleted one has all bits of the CRC set; message 3 at 16 keeps its own.
  EXPECT_EQ(U32(jdx, 8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(jdx, 24), 0xFFFFFFFFu);
  EXPECT_EQ(U32(jdx, 16), JamNameCrc("all"));
  // The record of message 2 still holds its header offset at byte 12. The attributes lie 52 bytes
  // into that header, and their top bit marks the deletion.
  EXPECT_EQ(U32(jhr, U32(jdx, 12) + 52) & 0x80000000u, 0x80000000u);
  EXPECT_EQ(area->GetHighNumber(), 5);  // numbers are never reused
  ASSERT_EQ(Post(*area, "All", {"6"}), 0);
  EXPECT_EQ(area->GetNumber(), 6);
}

TEST_F(JamReadTest, TheIndexCacheServesWalksOverManyMessages) {
  auto area = Created();
  constexpr int kMessages = 1203;
  for (int i = 1; i <= kMessages; ++i) {
    area->BeginMessage();
    area->SetTo(i % 100 == 0 ? "" : "All");  // an empty name has the deleted CRC
    ASSERT_EQ(area->Save(), 0);
  }
  // Messages 100, 200 and so on to 1200 look deleted in the index, so 1191 of the 1203 remain for
  // the walks.
  std::vector<int32_t> expected;
  for (int i = 1; i <= kMessages; ++i)
    if (i % 100 != 0) expected.push_back(i);
  EXPECT_EQ(Walk(*area, 1), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Walk(*area, kMessages, false), expected);
  area->SetPosition(777);
  area->ReadHeader();
  EXPECT_EQ(area->GetNumber(), 777);
}

TEST_F(JamReadTest, AnotherBaseNumberShiftsEveryNumber) {
  auto area = Created();
  std::string jhr = Bytes(".jhr");
  // The base number is the four bytes at offset 20, replaced in place so that the size stays the
  // same. The area is opened again afterwards to take up the changed header.
  jhr.replace(20, 4, Le32(100));
  testing::WriteFile(Location() + ".jhr", jhr);
  ASSERT_EQ(area->Open(), 0);
  ASSERT_EQ(Post(*area, "All", {"a"}), 0);
  ASSERT_EQ(Post(*area, "All", {"b"}), 0);
  EXPECT_EQ(area->GetNumber(), 101);
  EXPECT_EQ(area->GetHighNumber(), 101);
  // A walk from below the base number begins at the first message, 100. Reading a header at 99,
  // just under the base number, fails instead.
  EXPECT_EQ(Walk(*area, 1), (std::vector<int32_t>{100, 101}));
  area->SetPosition(99);
  area->ReadHeader();
  EXPECT_EQ(area->ReadError(), kJamNoHeader);
}

TEST_F(JamReadTest, AddressedMessagesAreFoundByNameOrAliasUnlessReceived) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "John Smith", {"1"}), 0);
  ASSERT_EQ(Post(*area, "Jane", {"2"}), 0);
  ASSERT_EQ(Post(*area, "JOHN SMITH", {"3"}), 0);
  // The area still stands on message 3, which matches the name in capitals and is left out of the
  // search once it is marked received.
  area->ReadHeader();
  area->SetReceived(true);
  area->RewriteHeader();
  ASSERT_EQ(area->ReadError(), 0);
  ASSERT_EQ(Post(*area, "john smith", {"4"}), 0);
  ASSERT_EQ(Post(*area, "J. Smith", {"5"}), 0);
  std::vector<int32_t> found;
  for (area->FindAddressedFirst("John Smith", "j. smith"); area->AddressedFound();
       area->FindAddressedNext())
    found.push_back(area->GetPosition());
  EXPECT_EQ(found, (std::vector<int32_t>{1, 4, 5}));
  area->FindAddressedFirst("Nobody", "");
  EXPECT_FALSE(area->AddressedFound());
}

TEST_F(JamReadTest, RewriteHeaderChangesOnlyTheFixedPart) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"x"}), 0);
  const std::string before = Bytes(".jhr");
  area->SetPosition(1);
  area->ReadHeader();
  area->SetReceived(true);
  area->SetReplyTo(42);
  area->RewriteHeader();
  EXPECT_EQ(area->ReadError(), 0);
  const std::string after = Bytes(".jhr");
  // The compared range takes in the 1024-byte information block, so a rewrite must leave the
  // modification counter alone too.
  EXPECT_EQ(after.substr(0, 1024 + 24), before.substr(0, 1024 + 24));
  EXPECT_EQ(U32(after, 1024 + 24), 42u);
  // Bit 0x08 marks a message as received. From offset 76 on come the subfields, which must stay as
  // they were.
  EXPECT_EQ(U32(after, 1024 + 52), U32(before, 1024 + 52) | 0x08);
  EXPECT_EQ(after.substr(1024 + 76), before.substr(1024 + 76));
  EXPECT_TRUE(LockIsFree());
}

TEST_F(JamReadTest, LastReadRecordsAreFoundByUserNumberOrAppended) {
  auto area = Created();
  EXPECT_EQ(area->GetLastRead(5), 0);
  area->SetLastRead(5, 10);
  area->SetLastRead(7, 3);
  area->SetLastRead(5, 12);
  EXPECT_EQ(area->ReadError(), 0);
  EXPECT_EQ(area->GetLastRead(5), 12);
  EXPECT_EQ(area->GetLastRead(7), 3);
  EXPECT_EQ(area->GetLastRead(8), 0);
  // A record has 16 bytes, the user number twice and then the last-read number twice. The second
  // value for user 5 replaced the 10 in place, so there are two records and not three.
  EXPECT_EQ(Bytes(".jlr"),
            Le32(5) + Le32(5) + Le32(12) + Le32(12) + Le32(7) + Le32(7) + Le32(3) + Le32(3));
  // Far more users than one read takes.
  for (int32_t user = 100; user < 350; ++user) area->SetLastRead(user, user * 2);
  EXPECT_EQ(area->GetLastRead(349), 698);
  // The 250 users from 100 to 349 were appended to the records of users 5 and 7, which makes 252.
  EXPECT_EQ(Bytes(".jlr").size(), 16u * 252);
  EXPECT_TRUE(LockIsFree());
}

}  // namespace
}  // namespace veldc::poster
