// Composing and saving messages into a JAM base, checked in the files' bytes.

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <ostream>

#include "jam_fixture.h"
#include "platform/dos_error.h"
#include "poster/crc32.h"
#include "poster/settings.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using JamSaveTest = JamFixture;

// Makes a directory current for its lifetime.
class ScopedCwd {
 public:
  // The initializer runs before the body, so the old directory is noted before the change.
  explicit ScopedCwd(const std::string& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// Entries of the directory itself are counted, without going into subdirectories; the iterator
// leaves out "." and "..".
size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

TEST_F(JamSaveTest, TheWorkedExampleIsWrittenByteForByte) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"Hello"}, "Your Access Level"), 0);

  EXPECT_EQ(Bytes(".jdt"), "Hello\r");
  EXPECT_EQ(Bytes(".jdx"), Le32(0xC4E78E22) + Le32(1024));
  const std::string jhr = Bytes(".jhr");
  // Each subfield has a head of eight bytes, so the three take 24 and their texts 3 + 5 + 17,
  // together 49. They follow the fixed header of 76 bytes, which starts behind the 1024-byte
  // information block.
  ASSERT_EQ(jhr.size(), 1024u + 76 + 49);
  const std::string h = jhr.substr(1024);
  // The length is given because the signature holds zero bytes, at which a plain literal would
  // end.
  EXPECT_EQ(h.substr(0, 8), std::string("JAM\0\1\0\0\0", 8));
  // Pairs of an offset in the fixed header and its value. At 36 stands the written date, 06-15-95
  // 14:30; at 52 the local mail type 0x00800000 with the local bit 1 and the private bit 4; at 64
  // the six bytes of "Hello" and its return.
  const std::pair<size_t, uint32_t> fields[] = {
      {8, 49}, {12, 0},         {16, 0xFFFFFFFF}, {20, 0xFFFFFFFF}, {24, 0},          {28, 0},
      {32, 0}, {36, 803226600}, {40, 0},          {48, 1},          {52, 0x00800005}, {56, 0},
      {60, 0}, {64, 6},         {68, 0xFFFFFFFF}, {72, 0}};
  for (const auto& [offset, value] : fields)
    EXPECT_EQ(U32(h, offset), value) << "offset " << offset;
  EXPECT_NE(U32(h, 44), 0u);  // date processed: the moment of saving
  EXPECT_EQ(SubfieldsAt(jhr, 1024),
            Subfield(3, "All") + Subfield(2, "Sysop") + Subfield(6, "Your Access Level"));
  EXPECT_EQ(U32(jhr, 8), 1u);   // modification counter
  EXPECT_EQ(U32(jhr, 12), 1u);  // active messages
  EXPECT_EQ(area->GetNumber(), 1);
  EXPECT_EQ(area->GetHighNumber(), 1);
  EXPECT_EQ(area->CountMessages(), 1);
  EXPECT_TRUE(LockIsFree());
  // A save keeps a journal beside the base while it works; a finished one must leave none behind.
  EXPECT_FALSE(testing::Exists(Location() + ".jsv"));
}

TEST_F(JamSaveTest, EachMessageIsAppendedWithTheNextNumber) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"first"}), 0);
  // Both files only grow, so their sizes before the second post are the offsets at which its text
  // and header must start.
  const size_t jdt = Bytes(".jdt").size(), jhr = Bytes(".jhr").size();
  ASSERT_EQ(Post(*area, "Jane Sample", {"second"}), 0);
  const std::string header = Bytes(".jhr");
  EXPECT_EQ(U32(header, 1024 + 48), 1u);
  EXPECT_EQ(U32(header, jhr + 48), 2u);
  EXPECT_EQ(U32(header, jhr + 60), jdt);
  EXPECT_EQ(Bytes(".jdt"), "first\rsecond\r");
  // The first index record takes eight bytes; the rest is the second one, the CRC of the
  // receiver's name and the offset of the header.
  EXPECT_EQ(Bytes(".jdx").substr(8),
            Le32(JamNameCrc("jane sample")) + Le32(static_cast<uint32_t>(jhr)));
  EXPECT_EQ(U32(header, 8), 2u);
  EXPECT_EQ(U32(header, 12), 2u);
  EXPECT_EQ(area->GetNumber(), 2);
}

// The last character that is not a line feed decides. In "a\n" that is the a, so a return and a
// line feed are added; an empty text gets nothing, and the soft return 0x8D does not count as a
// return.
TEST_F(JamSaveTest, ATextNotEndingInAReturnGetsAReturnAndALineFeed) {
  struct Case {
    std::string written, stored;
  } cases[] = {
      {"", ""},
      {"abc", "abc\r\n"},
      {"line\r", "line\r"},
      {"line\r\n", "line\r\n"},  // the line feed does not count
      {"a\n", "a\n\r\n"},
      {"x\rsoft\x8D", "x\rsoft\x8D\r\n"},
  };
  for (const Case& c : cases) {
    // Each case has a base of its own, so the text file holds that one text and nothing before it.
    testing::TempDir base;
    auto area = JamArea::Make();
    area->SetLocation(base / "a");
    ASSERT_EQ(area->Create(0, 0), 0);
    ASSERT_EQ(area->Open(), 0);
    area->BeginMessage();
    area->WriteText(c.written);
    ASSERT_EQ(area->Save(), 0);
    EXPECT_EQ(testing::ReadFile(base / "a.jdt"), c.stored) << c.written;
    // The length in the header counts the added bytes too: "abc" is stored with 5.
    EXPECT_EQ(U32(testing::ReadFile(base / "a.jhr"), 1024 + 64), c.stored.size());
  }
}

TEST_F(JamSaveTest, ALongTextGoesThroughASpillFileThatNobodySees) {
  testing::TempDir cwd;
  // The spill file is made in the current directory, so an empty one away from the base lets any
  // entry left there be counted.
  ScopedCwd inside(cwd.str());
  auto area = Created();
  area->BeginMessage();
  std::string text;
  for (int i = 0; text.size() < 10000; ++i) text += "line " + std::to_string(i) + "\r";
  // The cut may fall on a return, so the last character is set to a full stop. The text then
  // surely lacks its return, and the stored one must end in a return and a line feed.
  text.resize(10000);
  text.back() = '.';
  area->WriteText(text.substr(0, 4000));
  // 4000 characters still fit in memory; the remaining 6000 push the text into the spill file.
  // Save has to put the two parts together in order.
  EXPECT_FALSE(area->Spilling());
  area->WriteText(text.substr(4000));
  EXPECT_TRUE(area->Spilling());
  EXPECT_EQ(EntriesIn(cwd.str()), 0u);  // unlinked as soon as it was made
  area->SetTo("All");
  ASSERT_EQ(area->Save(), 0);
  EXPECT_TRUE(Bytes(".jdt") == text + "\r\n");
  EXPECT_EQ(EntriesIn(cwd.str()), 0u);
  EXPECT_EQ(area->LastIoError(), 0);
  // The next message starts without the old spill.
  ASSERT_EQ(Post(*area, "All", {"short"}), 0);
  EXPECT_TRUE(Bytes(".jdt") == text + "\r\nshort\r");
}

TEST_F(JamSaveTest, WithoutASpillFileTheTextIsHeldInMemory) {
  auto area = Created();
  const std::string text(10000, 'x');
  {
    // The directory object is declared first and so destroyed last: the old current directory is
    // back before the temporary one is cleaned up, and before Save runs.
    testing::TempDir gone;
    ScopedCwd inside(gone.str());
    fs::remove(gone.path());  // the current directory no longer exists
    area->BeginMessage();
    area->WriteText(text);
  }
  // The failed attempt to make the file stays visible here, but it is no reason for the save to
  // fail.
  EXPECT_NE(area->LastIoError(), 0);
  ASSERT_EQ(area->Save(), 0);
  EXPECT_TRUE(Bytes(".jdt") == text + "\r\n");
}

TEST_F(JamSaveTest, ControlLinesBecomeSubfieldsInTheirOrder) {
  // Known control lines lose their name and get an id of their own, while CHRS keeps its name
  // under the general id 2000. INTL, TOPT and FMPT give no subfield. A PID loses its trailing
  // blank and is cut to 40 characters.
  struct Case {
    std::string line;
    uint16_t id;  // 0xFFFF: no subfield
    std::string data;
  } cases[] = {
      {"\x01MSGID: 2:250/10 12345678", 4, "2:250/10 12345678"},
      {"\x01REPLY: 2:250/10 87654321", 5, "2:250/10 87654321"},
      {"\x01REPLY:2:250/11 1", 5, "2:250/11 1"},  // no blank after the colon
      {"\x01INTL 2:250/10 2:250/11", 0xFFFF, ""},
      {"\x01TOPT 3", 0xFFFF, ""},
      {"\x01"
       "FMPT 4",
       0xFFFF, ""},
      {"\x01"
       "CHRS: IBMPC 2",
       2000, "CHRS: IBMPC 2"},
      {"\x01PID: VELDCHIT 1.20 ", 7, "VELDCHIT 1.20"},
      {"\x01PID:" + std::string(50, 'p'), 7, std::string(40, 'p')},
      {"\x01PATH: 250/10 11", 2002, "250/10 11"},
  };
  auto area = Created();
  std::vector<std::string> lines;
  std::string expected;
  for (const Case& c : cases) {
    lines.push_back(c.line);
    if (c.id != 0xFFFF) expected += Subfield(c.id, c.data);
  }
  lines.push_back("body");
  ASSERT_EQ(Post(*area, "All", lines, "S"), 0);
  const std::string jhr = Bytes(".jhr");
  // The control lines come first, in the order written, and the receiver, sender and subject
  // follow them.
  EXPECT_EQ(SubfieldsAt(jhr, 1024),
            expected + Subfield(3, "All") + Subfield(2, "Sysop") + Subfield(6, "S"));
  // The CRCs at 16 and 20 are taken over the data without the control line's name, by the same
  // routine as for names.
  EXPECT_EQ(U32(jhr, 1024 + 16), JamNameCrc("2:250/10 12345678"));
  EXPECT_EQ(U32(jhr, 1024 + 20), JamNameCrc("2:250/11 1"));  // the last REPLY line
  // No control line may reach the text, not even those that give no subfield.
  EXPECT_EQ(Bytes(".jdt"), "body\r");
}

TEST_F(JamSaveTest, TheNameCrcIgnoresTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(JamNameCrc("all"), 0xC4E78E22u);
  EXPECT_EQ(JamNameCrc("All"), 0xC4E78E22u);
  EXPECT_EQ(JamNameCrc("ALL"), 0xC4E78E22u);
  // With no bytes to work on, the CRC keeps its starting value of all ones. That is also the mark
  // of a deleted message in the index.
  EXPECT_EQ(JamNameCrc(""), 0xFFFFFFFFu);
  EXPECT_NE(JamNameCrc("\x8E"), JamNameCrc("\x84"));  // CP437 A and a with umlaut
  auto area = Created();
  ASSERT_EQ(Post(*area, "JOHN SMITH", {"x"}), 0);
  ASSERT_EQ(Post(*area, "john smith", {"x"}), 0);
  const std::string jdx = Bytes(".jdx");
  EXPECT_EQ(jdx.substr(0, 4), jdx.substr(8, 4));
  EXPECT_EQ(U32(jdx, 0), JamNameCrc("John Smith"));
}

// An address of zeros gives no subfield, and a point of 0 is left off the text. The destination
// (id 1) is written before the origin (id 0), though the setters are called the other way round.
TEST_F(JamSaveTest, AddressesAreStoredAsText) {
  struct Case {
    FidoAddress orig, dest;
    std::string subfields;  // after receiver, sender and subject
  } cases[] = {
      {{}, {}, ""},
      {{}, {2, 250, 10, 0}, Subfield(1, "2:250/10")},
      {{}, {2, 250, 10, 3}, Subfield(1, "2:250/10.3")},
      {{1, 2, 3, 4}, {}, Subfield(0, "1:2/3.4")},
      {{2, 250, 11, 0}, {2, 250, 10, 3}, Subfield(1, "2:250/10.3") + Subfield(0, "2:250/11")},
  };
  auto area = Created();
  for (const Case& c : cases) {
    // The next header is appended, so the size of the file before the save is where that header
    // will start.
    const size_t offset = Bytes(".jhr").size();
    area->BeginMessage();
    area->SetTo("All");
    area->SetOrigAddress(c.orig);
    area->SetDestAddress(c.dest);
    ASSERT_EQ(area->Save(), 0);
    EXPECT_EQ(SubfieldsAt(Bytes(".jhr"), offset), Subfield(3, "All") + c.subfields)
        << AddressText(c.dest);
  }
}

// The size of a subfield counts its head of eight bytes. One that does not fit is skipped without
// failing the save, and a smaller one after it may still go in: 3980 + 20 is refused, 3980 + 19 is
// taken. The receiver would need 11 more.
TEST_F(JamSaveTest, SubfieldsThatWouldReach4000BytesAreLeftOut) {
  auto area = Created();
  area->BeginMessage();
  area->WriteKludge("\x01" + std::string(3972, 'a'));  // 3980 bytes with its head
  area->WriteKludge("\x01" + std::string(12, 'b'));    // 4000: left out
  area->WriteKludge("\x01" + std::string(11, 'c'));    // 3999: still fits
  area->SetTo("All");                                  // no room left
  ASSERT_EQ(area->Save(), 0);
  const std::string jhr = Bytes(".jhr");
  EXPECT_EQ(U32(jhr, 1024 + 8), 3999u);
  EXPECT_EQ(SubfieldsAt(jhr, 1024),
            Subfield(2000, std::string(3972, 'a')) + Subfield(2000, std::string(11, 'c')));
}

TEST_F(JamSaveTest, AttributeSettersAndTheMailTypeSetTheirBits) {
  auto area = Created();
  area->BeginMessage();
  area->SetLocal(true);
  area->SetPrivate(true);
  area->SetReceived(true);
  area->SetSent(true);
  area->SetKillSent(true);
  area->SetCrash(true);
  area->SetFileAttach(true);
  area->SetReceiptRequest(true);
  area->SetAuditRequest(true);
  area->SetIsReceipt(true);  // no such bit
  area->SetEcho(false);      // nothing either
  // The private bit was set above and must be gone again, so 4 is absent from the expected
  // attributes.
  area->SetPrivate(false);
  area->SetCost(0xFFFF);
  area->SetReplyTo(7);
  area->SetFirstReply(8);
  area->SetNextReply(9);
  ASSERT_EQ(area->Save(), 0);
  std::string h = Bytes(".jhr").substr(1024);
  // The low part 0x139 is local 1, received 8, sent 0x10, kill-sent 0x20 and crash 0x100. Then
  // come file attach 0x2000, the two requests 0x10000 and 0x20000, and the local mail type
  // 0x800000.
  EXPECT_EQ(U32(h, 52), 0x00832139u);
  EXPECT_EQ(U32(h, 72), 0xFFFFu);
  EXPECT_EQ(U32(h, 24), 7u);
  EXPECT_EQ(U32(h, 28), 8u);
  EXPECT_EQ(U32(h, 32), 9u);

  struct Case {
    MailType type;
    uint32_t bits;
  } types[] = {
      {MailType::kLocal, 0x00800000}, {MailType::kEcho, 0x01000000}, {MailType::kNet, 0x02000000}};
  for (const Case& c : types) {
    const size_t offset = Bytes(".jhr").size();
    // The mail type belongs to the area and marks the message begun after it.
    area->SetMailType(c.type);
    area->BeginMessage();
    area->SetFileRequest(true);
    area->SetSubject("FILES.ZIP");
    ASSERT_EQ(area->Save(), 0);
    const std::string jhr = Bytes(".jhr");
    // The comparison is exact, so none of the attributes of the first message may carry over into
    // a newly begun one.
    EXPECT_EQ(U32(jhr, offset + 52), c.bits | 0x1000);
    // With the file request bit set, the subject is stored as subfield 11 in place of 6.
    EXPECT_EQ(SubfieldsAt(jhr, offset), Subfield(11, "FILES.ZIP"));
  }
}

TEST_F(JamSaveTest, HeaderTextsAreCutAndTheDateIsReadFromTheTexts) {
  // Two-digit years from 80 on belong to the 1900s and those below to the 2000s: 01-01-80 is 1980,
  // 12-31-79 is the last minute of 2079. Seconds given with the time do not change the result.
  struct Case {
    const char* date;
    const char* time;
    uint32_t written;
  } cases[] = {
      {"06-15-95", "14:30:00", 803226600}, {"01-01-80", "00:00", 315532800},
      {"01-01-00", "00:00", 946684800},    {"12-31-79", "23:59", 3471292740},
      {"06-15-1995", "14:30", 1560609000},  // cut to eight characters: 2019
  };
  auto area = Created();
  for (const Case& c : cases) {
    const size_t offset = Bytes(".jhr").size();
    area->BeginMessage();
    area->SetDate(c.date);
    area->SetTime(c.time);
    area->SetFrom(std::string(70, 'f'));
    area->SetSubject(std::string(120, 's'));
    ASSERT_EQ(area->Save(), 0);
    const std::string jhr = Bytes(".jhr");
    EXPECT_EQ(U32(jhr, offset + 36), c.written) << c.date << " " << c.time;
    // The sender is cut to 65 characters and the subject to 100. No receiver was set, so there is
    // no subfield for one.
    EXPECT_EQ(SubfieldsAt(jhr, offset),
              Subfield(2, std::string(65, 'f')) + Subfield(6, std::string(100, 's')));
  }
}

TEST_F(JamSaveTest, ALockHeldElsewhereMakesSaveGiveUpWith5AndChangeNothing) {
  auto area = Created();
  platform::File other;
  ASSERT_EQ(other.Open(Location() + ".jhr", platform::OpenModeFromDos(0x42)), 0);
  // Locking the first byte of the header file is what keeps other writers out.
  ASSERT_EQ(other.LockRegion(0, 1), 0);
  int waits = 0;
  PosterSettings s;
  // The wait is replaced by a counter, so the test takes no real time. The counter is declared
  // before the settings that refer to it and so outlives them.
  s.wait = [&](int) { ++waits; };
  ScopedPosterSettings scoped(s);
  const std::string before[] = {Bytes(".jhr"), Bytes(".jdt"), Bytes(".jdx")};
  EXPECT_EQ(Post(*area, "All", {"Hello"}, "Your Access Level"), platform::kDosAccessDenied);
  EXPECT_EQ(waits, 149);
  EXPECT_EQ(Bytes(".jhr"), before[0]);
  EXPECT_EQ(Bytes(".jdt"), before[1]);
  EXPECT_EQ(Bytes(".jdx"), before[2]);
  EXPECT_FALSE(testing::Exists(Location() + ".jsv"));
  other.UnlockRegion(0, 1);
  // Tried again, the same message is saved with its subfields once.
  EXPECT_EQ(area->Save(), 0);
  EXPECT_EQ(area->GetNumber(), 1);
  EXPECT_EQ(U32(Bytes(".jhr"), 1024 + 8), 49u);
}

TEST_F(JamSaveTest, ACallersLockSpansSeveralSaves) {
  auto area = Created();
  ASSERT_TRUE(area->Lock());
  // Locks are counted: the saves take and give back their own inside, and only the second Unlock
  // here frees the file.
  ASSERT_TRUE(area->Lock());  // nested
  ASSERT_EQ(Post(*area, "All", {"1"}), 0);
  ASSERT_EQ(Post(*area, "All", {"2"}), 0);
  EXPECT_TRUE(area->Unlock());
  EXPECT_FALSE(LockIsFree());
  EXPECT_TRUE(area->Unlock());
  EXPECT_TRUE(LockIsFree());
  EXPECT_EQ(U32(Bytes(".jhr"), 12), 2u);
  EXPECT_TRUE(area->Unlock());  // not locked: nothing to do
}

// A file that is always full stands in for a full disk.
void MakeFull(const std::string& path) {
  // Writes to /dev/full fail for lack of space. The real file is set aside under another name, so
  // its bytes can be compared later.
  fs::rename(path, path + ".kept");
  fs::create_symlink("/dev/full", path);
}
void MakeWhole(const std::string& path) {
  // Removing the link leaves the device alone, and the kept file can then take its old name back.
  fs::remove(path);
  fs::rename(path + ".kept", path);
}

// The text file full: nothing is appended. The index full: text and header went out
// and are cut back again. (The full device reads as empty: before the text file is
// made full, the message in it has no text, which such a file can hold.)
TEST_F(JamSaveTest, AFailedSaveIsCutBackAndTheNextOneTakesItsNumber) {
  for (const char* full : {".jdt", ".jdx"}) {
    const std::string firstText = std::string(full) == ".jdt" ? "" : "first\r";
    testing::TempDir base;
    auto area = JamArea::Make();
    const std::string location = base / "a";
    area->SetLocation(location);
    ASSERT_EQ(area->Create(0, 0), 0);
    ASSERT_EQ(area->Open(), 0);
    area->BeginMessage();
    area->WriteText(firstText);
    area->SetTo("All");
    ASSERT_EQ(area->Save(), 0);
    // The area is closed before the exchange, since open files would go on writing to the real one
    // under its new name.
    area->Close();
    const std::string before[] = {testing::ReadFile(location + ".jhr"),
                                  testing::ReadFile(location + ".jdt"),
                                  testing::ReadFile(location + ".jdx")};
    MakeFull(location + full);
    ASSERT_EQ(area->Open(), 0);
    EXPECT_EQ(Post(*area, "All", {"second"}), platform::kDosDiskFull) << full;
    EXPECT_TRUE(LockIsFree(location)) << full;
    // The area is closed and the real file put back before the bytes are compared; reading through
    // the link would show the device.
    area->Close();
    MakeWhole(location + full);
    EXPECT_EQ(testing::ReadFile(location + ".jhr"), before[0]) << full;
    EXPECT_EQ(testing::ReadFile(location + ".jdt"), before[1]) << full;
    EXPECT_EQ(testing::ReadFile(location + ".jdx"), before[2]) << full;
    ASSERT_EQ(area->Open(), 0);
    // The failed message must have used up no number and no count, so the repeated post becomes
    // message 2 with two active messages.
    ASSERT_EQ(Post(*area, "All", {"second"}), 0);
    EXPECT_EQ(area->GetNumber(), 2) << full;
    EXPECT_EQ(testing::ReadFile(location + ".jdt"), firstText + "second\r") << full;
    EXPECT_EQ(U32(testing::ReadFile(location + ".jhr"), 12), 2u) << full;
    EXPECT_FALSE(testing::Exists(location + ".jsv")) << full;
    area->Close();
  }
}

// A journal left beside a base of two messages, and what the next save makes of it.
struct LeftJournal {
  const char* name;
  bool realHeaderSize;  // else the header size below
  uint32_t headerSize;
  bool halfSaved;  // a header and text a dead writer appended after the journal
};

// GoogleTest finds this function by its parameter type and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const LeftJournal& j, std::ostream* os) {
  *os << j.name;
}

const LeftJournal kLeftJournals[] = {
    // Never written by a save: the header file always ends past the information block.
    {"header end at 0", false, 0, false},
    {"header end inside the information block", false, 1023, false},
    {"header end inside the information block, text appended", false, 1000, true},
    // A writer that died before its index record: what it appended is cut back.
    {"a save that died before its index record", true, 0, true},
};

// The plain TEST_F below shares this class for its Journal helper; having no parameter, it must
// not call GetParam.
class JamLeftJournalTest : public JamFixture, public ::testing::WithParamInterface<LeftJournal> {
 protected:
  // A save journal as a save writes it: the files' sizes before it, the counters and the
  // number it gives, under a checksum.
  static std::string Journal(uint32_t textSize, uint32_t headerSize, uint32_t indexRecords,
                             uint32_t active, uint32_t modCounter, uint32_t number) {
    // Four bytes of signature, six numbers of four bytes and the checksum make 32 bytes. The CRC
    // starts at all ones and is inverted at the end, unlike the name CRC.
    std::string bytes = "VJS1";
    for (uint32_t v : {textSize, headerSize, indexRecords, active, modCounter, number})
      bytes += Le32(v);
    uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) crc = Crc32Update(static_cast<uint8_t>(c), crc);
    return bytes + Le32(~crc);
  }
};

TEST_P(JamLeftJournalTest, TheNextSaveKeepsEveryMessage) {
  const LeftJournal& j = GetParam();
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"one"}), 0);
  ASSERT_EQ(Post(*area, "All", {"two"}), 0);
  area->Close();
  const std::string jhr = Bytes(".jhr"), jdt = Bytes(".jdt");
  // The journal announces message 3 of a base with two index records and two active messages. Its
  // text size and modification counter are the real ones, so the header size is what sets the
  // first three cases apart.
  testing::WriteFile(Location() + ".jsv",
                     Journal(static_cast<uint32_t>(jdt.size()),
                             j.realHeaderSize ? static_cast<uint32_t>(jhr.size()) : j.headerSize, 2,
                             2, U32(jhr, 8), 3));
  if (j.halfSaved) {
    // What is appended is the fixed header of message 1 again and a text, but no index record, so
    // the half-saved message was never part of the base.
    testing::WriteFile(Location() + ".jhr", jhr + jhr.substr(1024, 76));
    testing::WriteFile(Location() + ".jdt", jdt + "lost\r");
  }

  ASSERT_EQ(area->Open(), 0);
  ASSERT_EQ(Post(*area, "All", {"three"}), 0) << j.name;
  area->Close();
  EXPECT_FALSE(testing::Exists(Location() + ".jsv")) << j.name;
  EXPECT_EQ(Bytes(".jhr").substr(0, 4), std::string("JAM\0", 4)) << j.name;

  auto reader = Area();
  ASSERT_EQ(reader->Open(), 0);
  // The texts are compared and not just counted, so neither a lost message nor the text "lost"
  // could go unnoticed.
  std::vector<std::string> texts;
  for (reader->FindFrom(1); reader->Found(); reader->FindNext()) {
    reader->ReadHeader();
    reader->ReadText();
    EXPECT_EQ(reader->ReadError(), 0) << j.name;
    texts.push_back(reader->StoredText());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"one\r", "two\r", "three\r"})) << j.name;
  EXPECT_EQ(reader->CountMessages(), 3) << j.name;
}

// A journal that cannot be erased (the directory takes no changes, its files do) is
// no reason to refuse: each save writes its own over it and the base stays whole.
TEST_F(JamLeftJournalTest, AJournalThatCannotBeErasedStopsNoSave) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"one"}), 0);
  area->Close();
  const std::string jhr = Bytes(".jhr");
  // This journal describes the save of message 1 into an empty base, whose index record has
  // already gone out. Cutting the files back to it would lose "one".
  testing::WriteFile(Location() + ".jsv", Journal(0, 1024, 0, 0, 0, 1));
  // The files go to the user the posts run as; the directory stays closed to it.
  const bool root = geteuid() == 0;
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr", ".jsv"}) {
    if (root) {
      ASSERT_EQ(::chown((Location() + ext).c_str(), 65534, 65534), 0) << ext;
    }
  }
  // Erasing or creating a file needs write permission on its directory. Root keeps its own rights,
  // as the child process changes to another user; otherwise the owner loses the write permission.
  fs::permissions(dir.path(),
                  (root ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec) |
                      fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec);
  // Root may change any directory: the posts run as a user who may only write the files.
  const int status = testing::RunInChild([&] {
    // The group is changed first, since after setuid the process may no longer do so. Giving up
    // root cannot be undone, hence the child process. Each failing step has its own exit code.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
    auto poster = Area();
    if (poster->Open() != 0) return 1;
    if (Post(*poster, "All", {"two"}) != 0) return 2;
    if (Post(*poster, "All", {"three"}) != 0) return 3;
    return poster->Close() == 0 ? 0 : 4;
  });
  // The rights are given back before the status is checked, so that the directory can be removed
  // even when the check fails.
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(testing::Exists(Location() + ".jsv"));
  auto reader = Area();
  // Opened read-only, the reader must find the base whole as it stands, with the journal still
  // beside it.
  reader->SetReadOnly(true);
  ASSERT_EQ(reader->Open(), 0);
  std::vector<std::string> texts;
  for (reader->FindFrom(1); reader->Found(); reader->FindNext()) {
    reader->ReadHeader();
    reader->ReadText();
    texts.push_back(reader->StoredText());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"one\r", "two\r", "three\r"}));
  EXPECT_EQ(reader->CountMessages(), 3);
  EXPECT_EQ(reader->DamageFound(), "");
}

// GoogleTest takes letters, digits and underscores in these names, so blanks and commas are
// dropped; what remains must differ between the cases. The cast is needed because isalnum is
// undefined for negative values.
INSTANTIATE_TEST_SUITE_P(Journals, JamLeftJournalTest, ::testing::ValuesIn(kLeftJournals),
                         [](const ::testing::TestParamInfo<LeftJournal>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace veldc::poster
