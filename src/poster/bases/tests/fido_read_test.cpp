// Reading *.MSG messages back: header fields, zones and points from the control
// lines, the date rebuilt from the text date, searching, deleting and last-read
// numbers.

#include <gtest/gtest.h>

#include "fido_fixture.h"

namespace veldc::poster {
namespace {

// Messages reach the reader on two paths: Post saves them through the driver, and Store lays raw
// bytes at the header offsets, which allows dates and NULs that Post does not write. SetPosition
// then picks the number, ReadHeader fills the fields, and ReadText loads the text that ReadChar or
// ReadWrappedLine uses up.
class FidoReadTest : public FidoFixture {
 protected:
  // A stored message made by hand: the header with the given fields, then the text.
  void Store(int number, const std::string& to, const std::string& text,
             const std::string& dateText = "15 Jun 95  14:30:00", uint16_t attribute = 0) {
    // Zeros end the short texts and leave unset fields 0. The replacements keep the length, so the
    // text starts right behind the header; a name longer than 36 bytes would run into the subject.
    std::string b(fido::kHeaderSize, '\0');
    b.replace(0, 5, "Sysop");
    b.replace(36, to.size(), to);
    b.replace(72, 7, "Subject");
    b.replace(144, dateText.size(), dateText);
    b[186] = static_cast<char>(attribute & 0xFF);
    b[187] = static_cast<char>(attribute >> 8);
    Put(std::to_string(number) + ".MSG", b + text);
  }
  static std::string AllText(FidoArea& area) {
    std::string text;
    area.ReadText();
    while (!area.AtTextEnd()) text += static_cast<char>(area.ReadChar());
    return text;
  }
};

TEST_F(FidoReadTest, ASavedMessageReadsBackWithItsAddressesAndDate) {
  auto writer = Area();
  ASSERT_EQ(Post(*writer, {"Hello there", "Second line"}, {2, 250, 10, 3}, {1, 100, 5, 7}, "Bob"),
            0);
  auto area = Area();
  area->SetPosition(2);
  area->ReadHeader();
  ASSERT_EQ(area->Error(), 0);
  EXPECT_EQ(area->GetNumber(), 2);
  EXPECT_EQ(area->GetFrom(), "Sysop");
  EXPECT_EQ(area->GetTo(), "Bob");
  EXPECT_EQ(area->GetSubject(), "Your Access Level");
  EXPECT_EQ(area->GetDate(), "06-15-95");
  EXPECT_EQ(area->GetTime(), "14:30");
  EXPECT_TRUE(area->IsPrivate());
  EXPECT_TRUE(area->IsLocal());
  EXPECT_FALSE(area->IsReceived());
  FidoAddress orig, dest;
  area->GetOrigAddress(orig);
  area->GetDestAddress(dest);
  EXPECT_EQ(orig, (FidoAddress{2, 250, 10, 3}));
  EXPECT_EQ(dest, (FidoAddress{1, 100, 5, 7}));
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // the F of FMPT is one. INTL names the destination before the origin.
  EXPECT_EQ(AllText(*area),
            "Hello there\rSecond line\r\x01"
            "FMPT 3\r\x01TOPT 7\r\x01INTL 1:100/5 2:250/10\r");
  area->ReadText();
  // Eight columns reach into the second word, so the line breaks after the space, which stays on
  // it, and the next call gets the rest. A line ended by its return does not count as wrapped.
  EXPECT_EQ(area->ReadWrappedLine(8), "Hello ");
  EXPECT_TRUE(area->LastLineWrapped());
  EXPECT_EQ(area->ReadWrappedLine(80), "there");
  EXPECT_EQ(area->ReadWrappedLine(80), "Second line");
  EXPECT_FALSE(area->LastLineWrapped());
}

TEST_F(FidoReadTest, TheDateComesFromTheTextDateInEitherForm) {
  struct Case {
    std::string text, date, time;
  } cases[] = {
      {"15 Jun 95  14:30:00", "06-15-95", "14:30"},
      {"Thu 15 Jun 95 14:30", "06-15-95", "14:30"},
      {" 1 Dec 03  09:05:59", "12-01-03", "09:05"},
      {"15 Foo 95  14:30:00", "09-06-89", "19:76"},
      {"", "09-06-89", "19:76"},
  };
  // Store leaves the binary stamps at 176 and 180 zero, so the expected values can come only from
  // the text. An unknown month and an empty text both give the same fixed date and time.
  for (const Case& c : cases) {
    Store(2, "All", "", c.text);
    auto area = Area();
    area->SetPosition(2);
    area->ReadHeader();
    EXPECT_EQ(area->GetDate(), c.date) << c.text;
    EXPECT_EQ(area->GetTime(), c.time) << c.text;
  }
}

TEST_F(FidoReadTest, ZonesComeFromTheDefaultUnlessAnIntlLineNamesThem) {
  Store(2, "All", "text\r");
  // The destination comes first in an INTL line: 3 is its zone and 4 the origin's. The line feed
  // after the return does not hide the control line.
  Store(3, "All", "text\r\n\x01INTL 3:30/1 4:40/2\r");
  auto area = Area();
  FidoAddress orig, dest;
  area->SetPosition(2);
  area->ReadHeader();
  area->GetOrigAddress(orig);
  EXPECT_EQ(orig.Zone, 1);
  area->SetDefaultZone(2);
  area->ReadHeader();
  area->GetDestAddress(dest);
  EXPECT_EQ(dest.Zone, 2);
  area->SetPosition(3);
  area->ReadHeader();
  area->GetOrigAddress(orig);
  area->GetDestAddress(dest);
  EXPECT_EQ(orig.Zone, 4);
  EXPECT_EQ(dest.Zone, 3);
}

TEST_F(FidoReadTest, TheTextEndsAtANulOrTheEndOfTheFile) {
  // The length 13 is needed: built from the literal alone, the string would stop at the NUL and
  // lack the part that must not be read.
  Store(2, "All", std::string("before\r\0after", 13));
  Store(3, "All", "no return at the end");
  auto area = Area();
  area->SetPosition(2);
  EXPECT_EQ(AllText(*area), "before\r");
  area->SetPosition(3);  // ReadText loads the message at the new position
  EXPECT_EQ(AllText(*area), "no return at the end");
  EXPECT_EQ(area->ReadTextAt(36, 36), "All");
  EXPECT_EQ(area->ReadByteAt(190), 'n');
  EXPECT_EQ(area->ReadWordAt(186), 0);
}

TEST_F(FidoReadTest, SearchesWalkTheNumberedFilesInOrder) {
  for (int n : {9, 2, 5}) Store(n, "All", "");
  Put("README.MSG", "not a message");
  auto area = Area();
  EXPECT_EQ(area->CountMessages(), 3);
  EXPECT_EQ(area->GetHighNumber(), 9);
  area->FindFrom(3);
  ASSERT_TRUE(area->Found());
  EXPECT_EQ(area->GetNumber(), 5);
  area->FindNext();
  ASSERT_TRUE(area->Found());
  EXPECT_EQ(area->GetNumber(), 9);
  area->FindNext();
  EXPECT_FALSE(area->Found());
  area->SetPosition(5);
  area->FindPrevious();
  ASSERT_TRUE(area->Found());
  EXPECT_EQ(area->GetPosition(), 2);
  area->FindPrevious();
  EXPECT_FALSE(area->Found());
  area->FindFrom(10);
  EXPECT_FALSE(area->Found());
}

TEST_F(FidoReadTest, AddressedSearchesSkipReceivedMessagesAndIgnoreCase) {
  Store(2, "Bob", "", "15 Jun 95  14:30:00", fido::kReceived);
  Store(3, "BOB", "");
  Store(4, "Alice", "");
  Store(5, "The Boss", "");
  auto area = Area();
  std::vector<int32_t> found;
  for (area->FindAddressedFirst("bob", "the boss"); area->AddressedFound();
       area->FindAddressedNext())
    found.push_back(area->GetNumber());
  EXPECT_EQ(found, (std::vector<int32_t>{3, 5}));
}

TEST_F(FidoReadTest, DeleteErasesTheMessageAndAMissingOneReads200) {
  Store(2, "All", "");
  auto area = Area();
  area->SetPosition(2);
  area->ReadHeader();
  area->Delete();
  EXPECT_EQ(area->Error(), 0);
  EXPECT_TRUE(Names().empty());
  // The position is still 2 after the delete. The failed read must also clear the sender that the
  // first read had filled in.
  area->ReadHeader();
  EXPECT_EQ(area->Error(), kFidoNoMessage);
  EXPECT_EQ(area->GetFrom(), "");
  EXPECT_TRUE(area->AtTextEnd());
  EXPECT_TRUE(Names().empty());  // reading never creates a file
}

TEST_F(FidoReadTest, LastReadNumbersAreSixteenBitsPerUser) {
  auto area = Area();
  EXPECT_EQ(area->GetLastRead(3), 0);
  // User 3 has the two bytes at offset 6, so the file grows to 8 bytes and users 0 to 2 read as
  // zero. Only the low 16 bits fit: 70000 is kept as 4464.
  area->SetLastRead(3, 70000);
  EXPECT_EQ(area->Error(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"lastread"});
  const std::string b = Bytes("lastread");
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(b.substr(0, 6), std::string(6, '\0'));
  EXPECT_EQ(U16(b, 6), 70000 & 0xFFFF);
  EXPECT_EQ(area->GetLastRead(3), 70000 & 0xFFFF);
  // User 10 would be at offset 20, past the end of the 8-byte file, and that reads as 0.
  EXPECT_EQ(area->GetLastRead(10), 0);
  area->SetLastRead(1, 12);
  EXPECT_EQ(area->GetLastRead(1), 12);
  EXPECT_EQ(area->GetLastRead(3), 70000 & 0xFFFF);
}

}  // namespace
}  // namespace veldc::poster
