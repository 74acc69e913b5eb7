// Composing and saving messages into a Hudson base, checked in the files' bytes.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "hudson_fixture.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using HudsonSaveTest = HudsonFixture;

// Whether another open could take the writers' lock right now.
bool LockIsFree(const std::string& info) {
  // The probe opens its own handle and asks for both lock bytes, 406 and 407, in one call, so a
  // holder of either one makes it answer false. The tests count on a lock held through one handle
  // refusing a second handle of the same process. A file that does not open also counts as not
  // free.
  platform::File other;
  if (other.Open(info, platform::OpenModeFromDos(0x42)) != 0) return false;
  return other.LockRegion(406, 2) == 0;
}

TEST_F(HudsonSaveTest, TheFirstMessageIsNumberOneWithItsTextInBlockZero) {
  auto area = Opened(5);
  ASSERT_EQ(Post(*area, "John Smith", {"Hello", "", "Bye"}, "Access Upgraded"), 0);

  const std::string hdr = Bytes("msghdr.bbs");
  // One header record is 187 bytes. Its text fields carry a length byte each and run to the end:
  // time at 27 (1+5), date at 33 (1+8), addressee at 42 (1+35), sender at 78 (1+35), subject at
  // 114 (1+72), and 114 + 73 = 187.
  ASSERT_EQ(hdr.size(), 187u);
  EXPECT_EQ(U16(hdr, 0), 1);                       // number
  EXPECT_EQ(U16(hdr, 2), 0);                       // reply to
  EXPECT_EQ(U16(hdr, 4), 0);                       // first reply
  EXPECT_EQ(U16(hdr, 6), 0);                       // times read
  EXPECT_EQ(U16(hdr, 8), 0);                       // first block
  EXPECT_EQ(U16(hdr, 10), 1);                      // blocks
  EXPECT_EQ(U16(hdr, 22), 0);                      // cost
  EXPECT_EQ(static_cast<uint8_t>(hdr[24]), 0x48);  // local and private
  EXPECT_EQ(static_cast<uint8_t>(hdr[25]), 0x00);
  EXPECT_EQ(static_cast<uint8_t>(hdr[26]), 5);  // board
  EXPECT_EQ(Str(hdr, 27), "12:34");
  EXPECT_EQ(Str(hdr, 33), "06-01-95");
  EXPECT_EQ(Str(hdr, 42), "John Smith");
  EXPECT_EQ(Str(hdr, 78), "Sysop");
  EXPECT_EQ(Str(hdr, 114), "Access Upgraded");

  // The name index holds the raw 36-byte addressee field, so the length byte and the filler after
  // "John Smith" have to match too.
  EXPECT_EQ(Bytes("msgtoidx.bbs"), hdr.substr(42, 36));
  // An index record is three bytes: the number, low byte first, then the board. The explicit
  // length is needed because the record contains a zero byte.
  EXPECT_EQ(Bytes("msgidx.bbs"), std::string("\x01\x00\x05", 3));
  const std::string txt = Bytes("msgtxt.bbs");
  ASSERT_EQ(txt.size(), 256u);
  // The length byte 0x0B is 11: "Hello" and its return make 6, the empty line is a lone return,
  // and "Bye" with its return makes 4. With the length byte that fills 12 bytes, and the other 244
  // of the block must be zero.
  EXPECT_EQ(txt.substr(0, 12), std::string("\x0BHello\r\rBye\r"));
  EXPECT_EQ(txt.substr(12), std::string(244, '\0'));

  const std::string info = Bytes("msginfo.bbs");
  // The counters are 16-bit words: lowest number, highest number, total, then one count per board
  // from offset 6. Board n is at 6 + 2 * (n - 1), so board 5 is at 14.
  EXPECT_EQ(U16(info, 0), 1);
  EXPECT_EQ(U16(info, 2), 1);
  EXPECT_EQ(U16(info, 4), 1);
  EXPECT_EQ(U16(info, 6 + 2 * 4), 1);  // board 5
  // Positions count header records from 0, while message numbers start at 1.
  EXPECT_EQ(area->GetPosition(), 0);
  EXPECT_EQ(area->GetNumber(), 1);
}

// A block takes 256 bytes on disk, one for the length and up to 255 for text, and a message gets
// at most 64 blocks, or 16320 characters. With 300 characters the added return makes 301, stored
// as 255 + 46.
TEST_F(HudsonSaveTest, TextIsCutIntoFullBlocksOf255) {
  struct Case {
    std::string text;  // written with WriteText; Save adds the final return
    std::vector<int> lengths;
  } cases[] = {
      {"", {0}},
      {"abc", {4}},
      {"line\r", {5}},  // ends with a return: none added
      {std::string(254, 'a'), {255}},
      {std::string(255, 'a'), {255, 1}},  // the return alone in a second block
      {std::string(300, 'a'), {255, 46}},
      {std::string(64 * 255, 'a'), std::vector<int>(64, 255)},  // no room left for the return
      {std::string(20000, 'a'), std::vector<int>(64, 255)},     // the rest is dropped
  };
  for (const Case& c : cases) {
    // Every case gets its own base, so its text starts at block 0 and the offsets below need no
    // first block added.
    testing::TempDir base;
    auto area = HudsonArea::Make();
    area->SetLocation("001" + base.str());
    ASSERT_EQ(area->Open(), 0);
    area->BeginMessage();
    area->WriteText(c.text);
    ASSERT_EQ(area->Save(), 0);
    const std::string hdr = testing::ReadFile(base / "msghdr.bbs");
    const std::string txt = testing::ReadFile(base / "msgtxt.bbs");
    // The empty text still takes one block, with a length byte of 0, so the header's block count
    // is 1 there.
    ASSERT_EQ(U16(hdr, 10), c.lengths.size()) << c.text.size();
    ASSERT_EQ(txt.size(), 256 * c.lengths.size()) << c.text.size();
    std::string stored;
    for (size_t b = 0; b < c.lengths.size(); ++b) {
      EXPECT_EQ(static_cast<uint8_t>(txt[256 * b]), c.lengths[b])
          << c.text.size() << " block " << b;
      stored += txt.substr(256 * b + 1, static_cast<size_t>(c.lengths[b]));
    }
    // The cut to 16320 characters comes before the return is considered, because the return is
    // added only where room remains. The empty check has to come first: back() on an empty string
    // is undefined, and an empty message gets no return.
    std::string expected = c.text.substr(0, 64 * 255);
    bool needsReturn = !expected.empty() && expected.back() != '\r';
    if (needsReturn && expected.size() < 64 * 255) expected += '\r';
    EXPECT_EQ(stored, expected) << c.text.size();
  }
}

// A point of 0 produces no control line. Otherwise the sender's point goes out as FMPT and the
// addressee's as TOPT, in that order, while zone, net and node go into header fields.
TEST_F(HudsonSaveTest, PointsTravelAsControlLinesAfterTheBody) {
  struct Case {
    FidoAddress orig, dest;
    // The second case splits its literal after \x01 because a hex escape takes every hex digit
    // that follows: "\x01F" would be the single character 0x1F.
    std::string tail;
  } cases[] = {
      {{2, 250, 11, 0}, {2, 250, 10, 3}, "body\r\x01TOPT 3\r"},
      {{2, 250, 11, 4},
       {2, 250, 10, 3},
       "body\r\x01"
       "FMPT 4\r\x01TOPT 3\r"},
      {{1, 2, 3, 0}, {4, 5, 6, 0}, "body\r"},
  };
  for (const Case& c : cases) {
    auto area = Opened(1);
    area->BeginMessage();
    area->WriteLine("body");
    area->SetOrigAddress(c.orig);
    area->SetDestAddress(c.dest);
    ASSERT_EQ(area->Save(), 0);
    EXPECT_EQ(area->TextOf(), c.tail);
    // The cases share the fixture's base, so each message lands one record further on; the third
    // header starts at 187 * 2 = 374.
    const std::string hdr =
        Bytes("msghdr.bbs").substr(187 * static_cast<size_t>(area->GetPosition()));
    EXPECT_EQ(U16(hdr, 12), c.dest.Net);
    EXPECT_EQ(U16(hdr, 14), c.dest.Node);
    EXPECT_EQ(U16(hdr, 16), c.orig.Net);
    EXPECT_EQ(U16(hdr, 18), c.orig.Node);
    EXPECT_EQ(hdr[20], c.dest.Zone);
    EXPECT_EQ(hdr[21], c.orig.Zone);
    FidoAddress got;
    // The address must come back with its point, 3 in the first two cases, which none of the
    // header fields checked above holds.
    area->GetDestAddress(got);
    EXPECT_EQ(got, c.dest);
  }
}

// Nothing is saved here: the getters are asked about the message being composed, first with the
// values BeginMessage gives it.
TEST_F(HudsonSaveTest, HeaderTextsAreCutAndShaped) {
  auto area = Opened(1);
  area->BeginMessage();
  EXPECT_EQ(area->GetTo(), "* Blank *");
  EXPECT_EQ(area->GetDate(), "00-00-00");
  EXPECT_EQ(area->GetTime(), "00:00");
  struct TimeCase {
    const char* in;
    const char* out;
  } times[] = {{"12:34:56", "12:34"}, {"9:05", "09:05"}, {"1234", "01:34"}, {"", "00:00"}};
  // The expected times are what comes of cutting to five characters, filling with zeros on the
  // left and forcing the third character to a colon. "1234" becomes "01234" and then "01:34", so
  // its 2 is lost.
  for (const TimeCase& t : times) {
    area->SetTime(t.in);
    EXPECT_EQ(area->GetTime(), t.out) << t.in;
  }
  struct DateCase {
    const char* in;
    const char* out;
  } dates[] = {{"06-01-95", "06-01-95"}, {"06-01-1995", "06-01-19"}, {"6/1/95", "00-/1-95"}};
  // Dates follow the same pattern with eight characters and dashes in the third and sixth places:
  // "6/1/95" is filled to "006/1/95" and ends as "00-/1-95". A four-digit year loses its last two
  // digits.
  for (const DateCase& d : dates) {
    area->SetDate(d.in);
    EXPECT_EQ(area->GetDate(), d.out) << d.in;
  }
  area->SetTo(std::string(40, 't'));
  area->SetFrom(std::string(40, 'f'));
  area->SetSubject(std::string(100, 's'));
  EXPECT_EQ(area->GetTo(), std::string(35, 't'));
  EXPECT_EQ(area->GetFrom(), std::string(35, 'f'));
  EXPECT_EQ(area->GetSubject(), std::string(72, 's'));
}

TEST_F(HudsonSaveTest, AttributeSettersSetAndClearTheirBits) {
  auto area = Opened(1);
  area->BeginMessage();
  area->SetCrash(true);
  area->SetKillSent(true);
  area->SetSent(true);
  area->SetFileAttach(true);
  area->SetReceiptRequest(true);
  area->SetAuditRequest(true);
  area->SetIsReceipt(true);
  area->SetFileRequest(true);
  area->SetReceived(true);
  area->SetLocal(true);
  area->SetPrivate(true);
  area->SetCost(250);
  area->SetReplyTo(7);
  area->SetFirstReply(0x10009);  // the low 16 bits are kept
  // Clearing two flags after all were set shows that a setter given false removes its own bit and
  // leaves the neighbouring ones.
  area->SetKillSent(false);
  area->SetPrivate(false);
  ASSERT_EQ(area->Save(), 0);
  const std::string hdr = Bytes("msghdr.bbs");
  // 0x50 is 0x10 for received plus 0x40 for local; the 0x08 of private has been cleared.
  EXPECT_EQ(static_cast<uint8_t>(hdr[24]), 0x50);  // received and local
  // Eight of the setters above share this byte. All set would give 0xFF, and clearing kill-sent
  // takes away 0x01.
  EXPECT_EQ(static_cast<uint8_t>(hdr[25]), 0xFE);
  EXPECT_EQ(U16(hdr, 22), 250);
  EXPECT_EQ(U16(hdr, 2), 7);
  EXPECT_EQ(U16(hdr, 4), 9);
  EXPECT_TRUE(area->IsCrash());
  EXPECT_FALSE(area->IsKillSent());
  EXPECT_TRUE(area->IsSent() && area->IsFileAttach() && area->IsReceiptRequest() &&
              area->IsAuditRequest() && area->IsReceipt() && area->IsFileRequest());
  EXPECT_TRUE(area->IsReceived() && area->IsLocal());
  EXPECT_FALSE(area->IsPrivate() || area->IsDeleted());
}

// The local bit gives 0x40 in each case. Echo mail still to be exported adds 0x20; net mail adds
// 0x04, and 0x02 as well when it is to be exported. Only messages marked for export are entered in
// a list.
TEST_F(HudsonSaveTest, MailTypeDecidesTheExportMarksAndLists) {
  struct Case {
    MailType type;
    bool echo;
    uint8_t attr;
    const char* list;
  } cases[] = {
      {MailType::kLocal, true, 0x40, nullptr}, {MailType::kEcho, true, 0x60, "echomail.bbs"},
      {MailType::kEcho, false, 0x40, nullptr}, {MailType::kNet, true, 0x46, "netmail.bbs"},
      {MailType::kNet, false, 0x44, nullptr},
  };
  for (const Case& c : cases) {
    testing::TempDir base;
    auto area = HudsonArea::Make();
    area->SetLocation("001" + base.str());
    ASSERT_EQ(area->Open(), 0);
    area->SetMailType(c.type);
    // Two messages are needed to show what a list holds: the entries are 16-bit header positions,
    // 0 and 1, where message numbers would be 1 and 2.
    for (int i = 0; i < 2; ++i) {
      area->BeginMessage();
      area->WriteLine("x");
      area->SetLocal(true);
      area->SetEcho(c.echo);
      ASSERT_EQ(area->Save(), 0);
    }
    const std::string hdr = testing::ReadFile(base / "msghdr.bbs");
    EXPECT_EQ(static_cast<uint8_t>(hdr[187 + 24]), c.attr) << static_cast<int>(c.type) << c.echo;
    for (const char* list : {"echomail.bbs", "netmail.bbs"}) {
      bool expected = c.list != nullptr && std::string(list) == c.list;
      EXPECT_EQ(testing::Exists(base / list), expected) << list;
      if (expected) {
        EXPECT_EQ(testing::ReadFile(base / list), std::string("\0\0\1\0", 4));
      }
    }
  }
}

TEST_F(HudsonSaveTest, ExportListsGoWhereTheSettingSays) {
  testing::TempDir outbound;
  PosterSettings s;
  s.commitAfterSave = false;
  s.exportListDirectory = outbound.str();
  ScopedPosterSettings scoped(s);
  auto area = Opened(1);
  area->SetMailType(MailType::kEcho);
  ASSERT_EQ(Post(*area, "All", {"x"}), 0);
  // One entry of two zero bytes: the position of the first header.
  EXPECT_EQ(testing::ReadFile(outbound / "echomail.bbs"), std::string(2, '\0'));
  EXPECT_FALSE(testing::Exists(dir / "echomail.bbs"));
}

TEST_F(HudsonSaveTest, TwoWritersNumberTheirMessagesConsecutively) {
  auto a = Opened(1);
  auto b = Opened(2);
  ASSERT_EQ(Post(*a, "A", {"1"}), 0);
  // Save has to read the counters again under the lock; with those b read at open, this message
  // would also become number 1.
  ASSERT_EQ(Post(*b, "B", {"2"}), 0);  // b read the counters before a posted
  ASSERT_EQ(Post(*a, "A", {"3"}), 0);
  EXPECT_EQ(b->GetNumber(), 2);
  EXPECT_EQ(a->GetNumber(), 3);
  const std::string info = Bytes("msginfo.bbs");
  EXPECT_EQ(U16(info, 2), 3);
  EXPECT_EQ(U16(info, 4), 3);
  EXPECT_EQ(U16(info, 6), 2);  // board 1
  EXPECT_EQ(U16(info, 8), 1);  // board 2
  // Both boards share one index, in posting order: number 1 on board 1, number 2 on board 2,
  // number 3 on board 1.
  EXPECT_EQ(Bytes("msgidx.bbs"), std::string("\1\0\1\2\0\2\3\0\1", 9));
  EXPECT_TRUE(LockIsFree(dir / "msginfo.bbs"));
}

// Save takes and releases the lock itself when the caller holds none. Under a caller's lock it
// leaves the lock in place and keeps the raised counters in memory until Unlock.
TEST_F(HudsonSaveTest, ACallersLockSpansSeveralSavesAndUnlockWritesTheCounters) {
  auto area = Opened(1);
  ASSERT_TRUE(area->Lock());
  EXPECT_FALSE(LockIsFree(dir / "msginfo.bbs"));
  ASSERT_EQ(Post(*area, "A", {"1"}), 0);
  ASSERT_EQ(Post(*area, "A", {"2"}), 0);
  EXPECT_EQ(U16(Bytes("msginfo.bbs"), 2), 0);  // not yet written
  EXPECT_FALSE(LockIsFree(dir / "msginfo.bbs"));
  ASSERT_TRUE(area->Unlock());
  EXPECT_EQ(U16(Bytes("msginfo.bbs"), 2), 2);
  EXPECT_TRUE(LockIsFree(dir / "msginfo.bbs"));
  EXPECT_TRUE(area->Unlock());  // not locked: nothing to do
}

// Another program holding either byte of the lock keeps the poster out; it gives
// up after the retries with 5, having written nothing.
TEST_F(HudsonSaveTest, EitherLockedByteKeepsTheWriterOut) {
  for (uint32_t byte : {406u, 407u}) {
    testing::TempDir base;
    auto area = HudsonArea::Make();
    area->SetLocation("001" + base.str());
    ASSERT_EQ(area->Open(), 0);
    platform::File other;
    ASSERT_EQ(other.Open(base / "msginfo.bbs", platform::OpenModeFromDos(0x42)), 0);
    ASSERT_EQ(other.LockRegion(byte, 1), 0);
    int waits = 0;
    PosterSettings s;
    s.commitAfterSave = false;
    // The hook counts instead of sleeping, so the full run of retries takes no real time. It
    // writes to waits by reference, which is why waits is declared before the scoped settings and
    // outlives them.
    s.wait = [&](int) { ++waits; };
    ScopedPosterSettings scoped(s);
    EXPECT_EQ(Post(*area, "A", {"1"}), platform::kDosAccessDenied) << byte;
    EXPECT_EQ(waits, 149);
    EXPECT_EQ(testing::ReadFile(base / "msghdr.bbs"), "");
    EXPECT_EQ(U16(testing::ReadFile(base / "msginfo.bbs"), 2), 0);
    other.UnlockRegion(byte, 1);
    // The same area object posts again after the refusal, so the failed attempt must not leave it
    // in a state that blocks the next one.
    EXPECT_EQ(Post(*area, "A", {"1"}), 0);
    EXPECT_EQ(area->GetNumber(), 1);  // the failed attempt used no number
  }
}

TEST_F(HudsonSaveTest, AFailedSaveLeavesNothingBehindAndReleasesTheLock) {
  {
    auto area = Opened(1);
    ASSERT_EQ(Post(*area, "A", {"first"}), 0);
  }
  const std::string before[] = {Bytes("msghdr.bbs"), Bytes("msgidx.bbs"), Bytes("msgtoidx.bbs"),
                                Bytes("msginfo.bbs")};
  // A process that may write no byte past offset 300: the text of the second message
  // (blocks from offset 256) goes out only in part, and the save fails there.
  int rc = testing::RunInChild([&] {
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that Save can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      300, 300
    };
    // The limit stays with the process, and a lowered hard limit cannot be raised again without
    // privilege, hence the child. Each return code from 100 to 104 tells which step went wrong.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    auto area = Area(1);
    if (area->Open() != 0) return 101;
    if (Post(*area, "A", {"second"}) == 0) return 102;
    // The high number in memory must be back at 1 as well, not just the files.
    if (area->GetHighNumber() != 1) return 103;
    return LockIsFree(dir / "msginfo.bbs") ? 0 : 104;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Bytes("msghdr.bbs"), before[0]);
  EXPECT_EQ(Bytes("msgidx.bbs"), before[1]);
  EXPECT_EQ(Bytes("msgtoidx.bbs"), before[2]);
  EXPECT_EQ(Bytes("msginfo.bbs"), before[3]);
  // Up to 44 bytes of the new block, from 256 to 300, may have been written; the text file must be
  // cut back to its one whole block.
  EXPECT_EQ(Bytes("msgtxt.bbs").size(), 256u);
  auto area = Opened(1);
  ASSERT_EQ(Post(*area, "A", {"second"}), 0);
  EXPECT_EQ(area->GetNumber(), 2);
  EXPECT_EQ(area->CheckBase(), HudsonBaseState::kComplete);
}

TEST_F(HudsonSaveTest, AFullTextFileRefusesTheMessageWith99) {
  auto area = Opened(1);
  ASSERT_EQ(Post(*area, "A", {"x"}), 0);
  // The first message's text is made to fill the file, one block past the limit.
  auto textUpTo = [&](uint16_t blocks) {
    // The file and the header's block count are changed together, so the first message accounts
    // for all the text. 65281 is 0xFF01, stored as 01 FF.
    fs::resize_file(dir / "msgtxt.bbs", 256ull * blocks);
    std::string hdr = Bytes("msghdr.bbs");
    hdr[10] = static_cast<char>(blocks & 0xFF);
    hdr[11] = static_cast<char>(blocks >> 8);
    testing::WriteFile(dir / "msghdr.bbs", hdr);
  };
  // The next text would start at block 65281, which is refused; one block less and it starts at
  // 65280, the last start accepted. The area stays open throughout, so Save must look at the files
  // as they are now.
  textUpTo(65281);
  EXPECT_EQ(Post(*area, "A", {"x"}), kHudsonFull);
  EXPECT_EQ(Bytes("msghdr.bbs").size(), 187u);
  EXPECT_TRUE(LockIsFree(dir / "msginfo.bbs"));
  textUpTo(65280);
  EXPECT_EQ(Post(*area, "A", {"x"}), 0);
  EXPECT_EQ(U16(Bytes("msghdr.bbs"), 187 + 8), 65280);
}

TEST_F(HudsonSaveTest, ACounterAtItsLimitRefusesTheMessageInsteadOfWrapping) {
  // The highest number: a total or board count at the limit with no headers to count
  // is damage, put right from the headers (the damage tests show it).
  for (size_t offset : {size_t{2}}) {
    testing::TempDir base;
    auto area = HudsonArea::Make();
    area->SetLocation("003" + base.str() + "/");
    ASSERT_EQ(area->Open(), 0);
    std::string info = testing::ReadFile(base / "msginfo.bbs");
    // Both bytes at 0xFF make the highest number 65535; one more would wrap a 16-bit number to 0.
    info[offset] = '\xFF';
    info[offset + 1] = '\xFF';
    testing::WriteFile(base / "msginfo.bbs", info);
    EXPECT_EQ(Post(*area, "A", {"x"}), kHudsonFull) << offset;
    EXPECT_EQ(testing::ReadFile(base / "msghdr.bbs"), "") << offset;
    EXPECT_EQ(testing::ReadFile(base / "msginfo.bbs"), info) << offset;
  }
}

TEST_F(HudsonSaveTest, SaveCutsAnIndexRecordNoHeaderAccountsFor) {
  auto area = Opened(1);
  // Three bytes are one whole index record, while the header file is still empty. If it stayed,
  // the new message's record would be second in the index but first among the headers.
  testing::WriteFile(dir / "msgidx.bbs", std::string(3, '\0'));
  EXPECT_EQ(Post(*area, "A", {"x"}), 0);
  EXPECT_EQ(Bytes("msgidx.bbs"), std::string("\x01\x00\x01", 3));
  EXPECT_EQ(area->CheckBase(), HudsonBaseState::kComplete);
}

TEST_F(HudsonSaveTest, KludgesAreStoredAsLines) {
  auto area = Opened(1);
  area->BeginMessage();
  // WriteKludge and WriteLine must store the same bytes: the line as given, with its control
  // character, and a return.
  area->WriteKludge("\x01MSGID: 1:2/3 abc");
  area->WriteLine("\x01MSGID: 1:2/3 abc");
  ASSERT_EQ(area->Save(), 0);
  EXPECT_EQ(area->TextOf(), "\x01MSGID: 1:2/3 abc\r\x01MSGID: 1:2/3 abc\r");
  EXPECT_EQ(area->GetDisplayNumber(), area->GetNumber());
}

}  // namespace
}  // namespace veldc::poster
