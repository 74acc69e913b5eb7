// Saving Ezycom messages: the header and text as stored, the shared files, the
// text limit, the writer lock and the repairs after an interrupted save.

#include <filesystem>

#include "ezycom_fixture.h"
#include "platform/dos_error.h"
#include "poster/bases/ezycom_snapshot.h"
#include "poster/dos_file.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using EzycomSaveTest = EzycomFixture;

constexpr uint32_t kSysopKey = 0x821B6F06;  // CRC register over "SYSOP", not inverted

TEST_F(EzycomSaveTest, TheFirstMessageIsNumberOneAtOffsetZero) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  area->BeginMessage();
  area->WriteLine("Line one");
  area->WriteText("no return");  // Save ends it with one
  area->SetFrom("Pieter Smit");
  area->SetTo("Sysop");
  area->SetSubject("Access Upgraded");
  area->SetPrivate(true);
  area->SetDate("06-01-95");
  area->SetTime("12:34");
  area->SetLocal(true);
  area->SetEcho(true);
  area->SetOrigAddress({2, 250, 10, 3});
  area->SetDestAddress({2, 250, 20, 0});
  ASSERT_EQ(area->Save(), 0);
  EXPECT_EQ(area->GetNumber(), 1);
  ASSERT_EQ(area->Close(), 0);

  const std::string text = "Line one\rno return\r";
  EXPECT_EQ(Bytes("AREA1/msgt007.bbs"), text + '\0');
  const std::string h = Bytes("AREA1/msgh007.bbs");
  ASSERT_EQ(h.size(), 186u);
  EXPECT_EQ(U16(h, 0), 0);                       // reply to
  EXPECT_EQ(U16(h, 2), 0);                       // first reply
  EXPECT_EQ(U32(h, 4), 0u);                      // text offset
  EXPECT_EQ(U32(h, 8), text.size() + 1);         // text length with its NUL
  EXPECT_EQ(U16(h, 12), 2);                      // destination zone
  EXPECT_EQ(U16(h, 16), 20);                     // destination node
  EXPECT_EQ(U16(h, 22), 250);                    // origin net
  EXPECT_EQ(U16(h, 26), 3);                      // origin point
  EXPECT_EQ(U16(h, 28), 0);                      // cost
  EXPECT_EQ(static_cast<uint8_t>(h[30]), 0x48);  // local and private
  EXPECT_EQ(static_cast<uint8_t>(h[31]), 0);
  EXPECT_EQ(h[32], '\0');
  EXPECT_EQ(U32(h, 33), U32(h, 37));
  EXPECT_EQ(Str(h, 41), "Sysop");
  EXPECT_EQ(Str(h, 77), "Pieter Smit");
  EXPECT_EQ(Str(h, 113), "Access Upgraded");

  const std::string fast = Bytes("msgfast.bbs");
  ASSERT_EQ(fast.size(), 8u);
  EXPECT_EQ(U32(fast, 0), kSysopKey);
  EXPECT_EQ(U16(fast, 4), 7);
  EXPECT_EQ(U16(fast, 6), 1);
  EXPECT_EQ(U16(Bytes("msgcount.bbs"), 2 * 6), 1);
  EXPECT_EQ(Bytes("msgexprt.bbs"), std::string(1024, '\0'));  // local mail: not touched
}

TEST_F(EzycomSaveTest, MessagesFollowEachOtherInBothFiles) {
  auto area = Opened(101);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", {"First"}), 0);
  ASSERT_EQ(Post(*area, "Jane Sample", {"Second message", "two lines"}), 0);
  EXPECT_EQ(area->GetNumber(), 2);
  ASSERT_EQ(area->Close(), 0);
  std::vector<EzycomMessage> m;
  ASSERT_TRUE(ReadEzycomArea(Location(101), &m));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].textOffset, 0u);
  EXPECT_EQ(m[0].textLength, 7u);
  EXPECT_EQ(m[1].number, 2);
  EXPECT_EQ(m[1].textOffset, 7u);
  EXPECT_EQ(m[1].text, "Second message\rtwo lines\r");
  EXPECT_EQ(U16(Bytes("msgcount.bbs"), 2 * 100), 2);
  const std::string fast = Bytes("msgfast.bbs");
  ASSERT_EQ(fast.size(), 16u);
  EXPECT_EQ(U16(fast, 8 + 4), 101);
  EXPECT_EQ(U16(fast, 8 + 6), 2);
}

TEST_F(EzycomSaveTest, TwoDigitYearsBelow80AreThisCentury) {
  struct Case {
    const char* date;
    const char* time;
    uint32_t packed;
  };
  const Case cases[] = {{"01-02-05", "12:34", 0x32226440}, {"12-31-95", "23:59", 0x1F9FBF60}};
  auto area = Opened(7);
  ASSERT_TRUE(area);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    area->BeginMessage();
    area->WriteLine("x");
    area->SetDate(c.date);
    area->SetTime(c.time);
    ASSERT_EQ(area->Save(), 0);
    EXPECT_EQ(area->GetDate(), c.date);
    EXPECT_EQ(area->GetTime(), c.time);
  }
  ASSERT_EQ(area->Close(), 0);
  const std::string h = Bytes("AREA1/msgh007.bbs");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(U32(h, i * 186 + 33), cases[i].packed);
    EXPECT_EQ(U32(h, i * 186 + 37), cases[i].packed);
  }
}

TEST_F(EzycomSaveTest, TheTextHoldsAtMost16001Characters) {
  // Written: n - 1 times x, then y. Stored: always 16 001 bytes.
  struct Case {
    size_t written;
    std::string tail;
  };
  const Case cases[] = {
      {15999, std::string("y\r") + '\0'},  // room for the return and the NUL
      {16000, "y\r"},                      // the NUL is dropped
      {16001, "xy"},                       // so is the return
      {16002, "xx"},                       // and the 16 002nd character
  };
  auto area = Opened(7);
  ASSERT_TRUE(area);
  size_t offset = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    area->BeginMessage();
    area->WriteText(std::string(c.written - 1, 'x') + "y");
    ASSERT_EQ(area->Save(), 0);
    const std::string t = Bytes("AREA1/msgt007.bbs");
    ASSERT_EQ(t.size(), offset + 16001);
    EXPECT_EQ(t.substr(t.size() - c.tail.size()), c.tail);
    EXPECT_EQ(U32(Bytes("AREA1/msgh007.bbs"), (area->GetNumber() - 1) * 186 + 8), 16001u);
    offset = t.size();
  }
}

TEST_F(EzycomSaveTest, AReceivedMessageIsCountedButNotIndexed) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", {"Read already"}, "06-01-95", true), 0);
  ASSERT_EQ(area->Close(), 0);
  EXPECT_EQ(Bytes("msgfast.bbs"), "");
  EXPECT_EQ(U16(Bytes("msgcount.bbs"), 12), 1);
  EXPECT_EQ(Bytes("AREA1/msgh007.bbs")[30] & 0x10, 0x10);
}

TEST_F(EzycomSaveTest, TheMailTypeDecidesHowExportIsMarked) {
  struct Case {
    MailType type;
    uint8_t attr;     // message attributes stored
    char exportFlag;  // the area's byte in the export file
  };
  const Case cases[] = {
      {MailType::kLocal, 0x48, 0}, {MailType::kEcho, 0x68, 1}, {MailType::kNet, 0x4A, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    testing::TempDir base;
    fs::create_directory(base / "AREA1");
    auto area = EzycomArea::Make();
    area->SetLocation("0009" + base.str() + "/");
    area->SetMailType(c.type);
    ASSERT_EQ(area->Open(), 0);
    ASSERT_EQ(Post(*area, "Sysop", {"Hi"}), 0);
    EXPECT_EQ(area->IsEcho(), c.exportFlag == 1);
    ASSERT_EQ(area->Close(), 0);
    EXPECT_EQ(static_cast<uint8_t>(testing::ReadFile(base / "AREA1/msgh009.bbs")[30]), c.attr);
    std::string flags(1024, '\0');
    flags[8] = c.exportFlag;
    EXPECT_EQ(testing::ReadFile(base / "msgexprt.bbs"), flags);
  }
}

// The text file held deny-write is the area's writer lock: a second writer waits
// for it instead of failing at once.
TEST_F(EzycomSaveTest, ASecondWriterWaitsForTheFirst) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  DosFile holder;
  AssignFile(holder, dir / "AREA1/msgt007.bbs");
  holder.SetOpenMode(0x22);
  ASSERT_TRUE(ResetWithRetry(holder, 1));
  int waits = 0;
  PosterSettings s;
  s.commitAfterSave = false;
  s.wait = [&](int) {
    if (++waits == 3) CloseFile(holder);  // the first writer is done
  };
  ScopedPosterSettings scoped(s);
  EXPECT_EQ(Post(*area, "Sysop", {"After the wait"}), 0);
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(area->GetHighNumber(), 1);
}

TEST_F(EzycomSaveTest, AWriterThatNeverGetsTheLockChangesNothing) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", {"Before"}), 0);
  DosFile holder;
  AssignFile(holder, dir / "AREA1/msgt007.bbs");
  holder.SetOpenMode(0x22);
  ASSERT_TRUE(ResetWithRetry(holder, 1));
  int waits = 0;
  PosterSettings s;
  s.commitAfterSave = false;
  s.wait = [&](int) { ++waits; };
  ScopedPosterSettings scoped(s);
  const std::string before = Bytes("AREA1/msgh007.bbs") + Bytes("AREA1/msgt007.bbs") +
                             Bytes("msgfast.bbs") + Bytes("msgcount.bbs");
  EXPECT_EQ(Post(*area, "Sysop", {"Never"}), platform::kDosAccessDenied);
  EXPECT_EQ(waits, 149);  // 150 attempts
  EXPECT_EQ(Bytes("AREA1/msgh007.bbs") + Bytes("AREA1/msgt007.bbs") + Bytes("msgfast.bbs") +
                Bytes("msgcount.bbs"),
            before);
}

// What a kill in the middle of a save leaves, made by hand: the next save repairs it.
TEST_F(EzycomSaveTest, AHeaderCutShortIsDroppedBeforeTheNextOne) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", {"One"}), 0);
  {
    std::string h = Bytes("AREA1/msgh007.bbs");
    testing::WriteFile(dir / "AREA1/msgh007.bbs", h + std::string(100, 'Z'));
    std::string t = Bytes("AREA1/msgt007.bbs");
    testing::WriteFile(dir / "AREA1/msgt007.bbs", t + "orphan text\r");
  }
  EXPECT_EQ(area->GetHighNumber(), 1);  // the partial header is not a message
  ASSERT_EQ(Post(*area, "Sysop", {"Two"}), 0);
  EXPECT_EQ(area->GetNumber(), 2);
  ASSERT_EQ(area->Close(), 0);
  EXPECT_EQ(Bytes("AREA1/msgh007.bbs").size(), 2 * 186u);
  std::vector<EzycomMessage> m;
  ASSERT_TRUE(ReadEzycomArea(Location(7), &m));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].text, "Two\r");
  EXPECT_EQ(m[1].textOffset, 5u + 12u);  // after the orphan, never over it
  EXPECT_EQ(U16(Bytes("msgcount.bbs"), 12), 2);
}

TEST_F(EzycomSaveTest, MessagesSavedButNotCountedGetTheirIndexRecords) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  area->SetMailType(MailType::kEcho);
  ASSERT_EQ(Post(*area, "Sysop", {"One"}), 0);
  ASSERT_EQ(Post(*area, "Jane Sample", {"Two"}), 0);
  ASSERT_EQ(Post(*area, "Sysop", {"Three, received"}, "06-01-95", true), 0);
  // As if the saves had been killed after their headers: index, flag and count lost
  // for the last two, and another area's records appended meanwhile.
  std::string fast = Bytes("msgfast.bbs");
  ASSERT_EQ(fast.size(), 16u);
  std::string other = fast.substr(0, 8);
  other[4] = 8;  // area 8, message 1 (area 7's own number 2 must not match it)
  other[6] = 2;
  testing::WriteFile(dir / "msgfast.bbs", fast.substr(0, 8) + other);
  std::string counts = Bytes("msgcount.bbs");
  counts[12] = 1;
  testing::WriteFile(dir / "msgcount.bbs", counts);
  testing::WriteFile(dir / "msgexprt.bbs", std::string(1024, '\0'));

  ASSERT_EQ(Post(*area, "Sysop", {"Four"}), 0);
  ASSERT_EQ(area->Close(), 0);
  fast = Bytes("msgfast.bbs");
  ASSERT_EQ(fast.size(), 4 * 8u);
  EXPECT_EQ(U16(fast, 16 + 4), 7);
  EXPECT_EQ(U16(fast, 16 + 6), 2);        // repaired; 3 was received and stays out
  EXPECT_EQ(U32(fast, 16), 0xD9465E80u);  // the key over JANE SAMPLE
  EXPECT_EQ(U16(fast, 24 + 6), 4);
  EXPECT_EQ(U16(Bytes("msgcount.bbs"), 12), 4);
  EXPECT_EQ(Bytes("msgexprt.bbs")[6], 1);
}

}  // namespace
}  // namespace veldc::poster
