/*
 * Writes drop files from fixtures into a temporary directory, reads them through ReadDropFile, and
 * checks both the caller record and which file was taken as its source. The write-back half
 * changes that record, hands it to WriteBackDropFile with the source from the same read, and
 * compares the file's bytes before and after. Record and source belong together, because the
 * source says which file and kind the changes go to. Direct checks of line splitting and of the
 * number, flag and date readers come last.
 */
#include "door/kit/drop_file.h"

#include <gtest/gtest.h>

#include <set>

#include "drop_fixtures.h"
#include "shared/caller_text.h"
#include "test_support.h"

namespace veldc::kit {
namespace {

using fixtures::Lines;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Each output goes through a local first, so a test may leave out what it does not need, and
// *source is replaced whole, with nothing left from an earlier read. A failed read fails the test
// only if no error string was passed; with one, the caller must look at it, since the result
// itself is not returned.
KitControl Read(const TempDir& dir, DropSource* source = nullptr, std::string* error = nullptr) {
  KitControl c;
  DropSource s;
  std::string e;
  bool ok = ReadDropFile(dir.str(), &c, &s, &e, nullptr);
  if (source) *source = s;
  if (error) *error = e;
  EXPECT_TRUE(ok || error != nullptr) << e;
  return c;
}

std::string Bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

TEST(DropFileReadTest, DorinfoAlone) {
  TempDir dir;
  WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
  DropSource s;
  KitControl c = Read(dir, &s);
  EXPECT_EQ(s.kind, DropFileKind::kDorinfo);
  EXPECT_EQ(c.BbsName, "HARBOUR LIGHT BBS");
  EXPECT_EQ(c.CallerName, "JANE SAMPLE");
  EXPECT_EQ(c.CallerLocation, "DUNEDIN, NZ");
  EXPECT_EQ(c.Baud, 19200u);
  EXPECT_TRUE(c.AnsiCapable);
  EXPECT_EQ(c.SecurityLevel, 50);
  EXPECT_EQ(c.MinutesLeft, 45);
  EXPECT_EQ(c.NodeNumber, 1);
}

TEST(DropFileReadTest, DorinfoNodeFromNameLocalPortAndUnknownSpeed) {
  // The character before the dot gives the node: 1 to 9 as they are, 0 for 10, then letters from A
  // for 11, so C is 13 and Z is 36. Port COM0 means a local caller and gives speed 0 even beside
  // 2400 BAUD, while a real port with speed 0 reads as 38400.
  struct Case {
    const char* name;
    const char* port;
    const char* speed;
    int node;
    uint32_t baud;
  } cases[] = {{"DORINFO3.DEF", "COM2", "19200 BAUD,N,8,1", 3, 19200},
               {"dorinfo0.def", "COM1:", "0 BAUD,N,8,1", 10, 38400},
               {"DORINFOC.DEF", "COM0", "0 BAUD,N,8,1", 13, 0},
               {"DORINFOZ.DEF", "COM0", "2400 BAUD", 36, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    auto lines = fixtures::Dorinfo();
    lines[3] = k.port;
    lines[4] = k.speed;
    lines[7] = "";     // a one-word name
    lines.resize(12);  // no FOSSIL line
    WriteFile(dir / k.name, Lines(lines, "\n"));
    KitControl c = Read(dir);
    EXPECT_EQ(c.NodeNumber, k.node);
    EXPECT_EQ(c.Baud, k.baud);
    EXPECT_EQ(c.CallerName, "JANE");
  }
}

// One length of EXITINFO.BBS with the kind it must be read as. hasGroup is false where the form
// has no group, hasExtension true where expiry, birth date, first call and handle are expected.
struct ExitInfoCase {
  size_t size;
  DropFileKind kind;
  bool hasGroup, hasExtension;
};

// Three lengths share kExitInfoS. A new length added here is also checked by the user number test
// further down, which walks the same table.
const ExitInfoCase kExitInfoCases[] = {
    {452, DropFileKind::kExitInfoS, true, false},  {454, DropFileKind::kExitInfoS, true, false},
    {476, DropFileKind::kExitInfoS, true, false},  {903, DropFileKind::kExitInfoQ, false, false},
    {1493, DropFileKind::kExitInfoR1, true, true}, {2363, DropFileKind::kExitInfoR2, true, true},
};

TEST(DropFileReadTest, ExitInfoFormsBesideDorinfo) {
  for (const ExitInfoCase& k : kExitInfoCases) {
    SCOPED_TRACE(k.size);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
    WriteFile(dir / "EXITINFO.BBS", Bytes(fixtures::ExitInfo(k.size)));
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(s.kind, k.kind);
    EXPECT_EQ(s.path, dir / "EXITINFO.BBS");
    EXPECT_EQ(c.CallerName, "Jane Sample");  // the record's own case, not DORINFO's
    EXPECT_EQ(c.CallerLocation, "Dunedin, NZ");
    EXPECT_EQ(c.DataPhone, "03 555-0199");
    EXPECT_EQ(c.VoicePhone, "03 555-0142");
    EXPECT_EQ(c.BbsName, "HARBOUR LIGHT BBS");
    EXPECT_EQ(c.Baud, 19200u);  // DORINFO wins over the record's 9600
    // The time is DORINFO's as well: the record alone would give 44, as the next test shows once
    // DORINFO's time line is cut off.
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_EQ(c.SecurityLevel, 50);
    EXPECT_EQ(c.CallerFlags, (std::array<uint8_t, 4>{0x05, 0, 0, 0x80}));
    EXPECT_EQ(c.NetmailCredit, 250);
    EXPECT_EQ(c.CallerGroup, k.hasGroup ? 2 : 0);
    EXPECT_EQ(c.SubscriptionDate, k.hasExtension ? "12-31-95" : "");
    EXPECT_EQ(c.BirthDate, k.hasExtension ? "04-22-68" : "");
    EXPECT_EQ(c.FirstCallDate, k.hasExtension ? "01-02-90" : "");
    EXPECT_EQ(c.CallerHandle, k.hasExtension ? "Jinx" : "");
    EXPECT_EQ(c.AvatarCapable, k.kind == DropFileKind::kExitInfoR2);
  }
}

TEST(DropFileReadTest, ShortDorinfoTakesSpeedAnsiAndTimeFromExitInfo) {
  TempDir dir;
  auto lines = fixtures::Dorinfo();
  // Eight lines still hold the port and speed but end before the graphics and time lines, so those
  // two values have to come from the record.
  lines.resize(8);
  WriteFile(dir / "DORINFO1.DEF", Lines(lines));
  WriteFile(dir / "EXITINFO.BBS", Bytes(fixtures::ExitInfo(1493)));
  KitControl c = Read(dir);
  EXPECT_EQ(c.Baud, 19200u);  // line 4 and 5 are there
  EXPECT_TRUE(c.AnsiCapable);
  EXPECT_EQ(c.MinutesLeft, 44);

  // Now the port and speed lines are gone too, and the record's 9600 is what remains.
  lines.resize(3);
  WriteFile(dir / "DORINFO1.DEF", Lines(lines));
  c = Read(dir);
  EXPECT_EQ(c.Baud, 9600u);
}

TEST(DropFileReadTest, ExitInfoTooSmallIsIgnored) {
  TempDir dir;
  WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
  // One byte less than 452, the smallest length in the table above. The read must still succeed,
  // on DORINFO alone.
  WriteFile(dir / "EXITINFO.BBS", std::string(451, 'x'));
  DropSource s;
  Read(dir, &s);
  EXPECT_EQ(s.kind, DropFileKind::kDorinfo);
}

TEST(DropFileReadTest, DoorSysForms) {
  struct Case {
    size_t lines;
    std::vector<std::string> extra;
    DropFileKind kind;
  } cases[] = {
      {31, {}, DropFileKind::kDoorSysShort},
      {19, {}, DropFileKind::kDoorSysShort},
      {52, {}, DropFileKind::kDoorSysLong},
      {52, {"", "  "}, DropFileKind::kDoorSysLong},
      {52, {"", "WILDCAT DATA"}, DropFileKind::kDoorSysWildcat},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lines);
    TempDir dir;
    auto lines = fixtures::DoorSysLong();
    lines.resize(k.lines);
    lines.insert(lines.end(), k.extra.begin(), k.extra.end());
    // Written in lower case on purpose of the check: the reader has to find the name whatever its
    // case, also where the file system tells the two apart.
    WriteFile(dir / "door.sys", Lines(lines));
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(s.kind, k.kind);
    EXPECT_EQ(c.CallerName, "Jane Sample");
    EXPECT_EQ(c.CallerLocation, "Dunedin, NZ");
    EXPECT_EQ(c.NodeNumber, 3);
    EXPECT_EQ(c.SecurityLevel, 50);
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_EQ(c.Baud, 19200u);
    EXPECT_EQ(c.AnsiCapable, k.lines >= 20);  // the graphics line is line 20
    if (k.lines >= 25) {
      EXPECT_EQ(c.SubscriptionDate, "12-31-95");
    }
    // The handle and birth date are expected from the long forms alone; the 31-line file must
    // leave both empty.
    bool longForm = k.kind != DropFileKind::kDoorSysShort;
    EXPECT_EQ(c.CallerHandle, longForm ? "Jinx" : "");
    EXPECT_EQ(c.BirthDate, longForm ? "04-22-68" : "");
  }
}

TEST(DropFileReadTest, DoorSysValueReadings) {
  TempDir dir;
  auto lines = fixtures::DoorSysLong();
  lines[0] = "COM0:";
  lines[17] = "600";
  lines[18] = "0";  // minutes from the seconds
  lines[19] = "ng";
  lines[24] = "12-31-1999";
  WriteFile(dir / "DOOR.SYS", Lines(lines));
  KitControl c = Read(dir);
  EXPECT_EQ(c.Baud, 0u);
  EXPECT_EQ(c.MinutesLeft, 10);
  EXPECT_FALSE(c.AnsiCapable);
  EXPECT_EQ(c.SubscriptionDate, "12-31-99");
  lines[0] = "COM1";
  // Speed 0 on a real port reads as 38400, unlike the COM0 case above, which stays 0. RIP on the
  // graphics line implies ANSI as well, and an all-zero date counts as no expiry.
  lines[1] = "0";
  lines[19] = "RIP";
  lines[24] = "00/00/00";
  WriteFile(dir / "DOOR.SYS", Lines(lines));
  c = Read(dir);
  EXPECT_EQ(c.Baud, 38400u);
  EXPECT_TRUE(c.AnsiCapable);
  EXPECT_TRUE(c.RipCapable);
  EXPECT_EQ(c.SubscriptionDate, "");
}

// The caller's name ends at a NUL and at the length an account can store, in every
// text drop file alike.
TEST(DropFileReadTest, CallerNameEndsAtANulAndAtTheStoredLength) {
  using namespace std::string_literals;
  // The strings need the s suffix: a plain literal would already be cut at its NUL when made into
  // a std::string, and the first two cases would then pass without the reader ever seeing a NUL.
  struct Case {
    std::string written, read;
  } cases[] = {
      {"Jane\0Sample"s, "Jane"},
      {"\0Jane"s, ""},
      {std::string(50, 'J'), std::string(35, 'J')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.read);
    TempDir dir;
    auto lines = fixtures::DoorSysLong();
    lines[9] = k.written;
    WriteFile(dir / "DOOR.SYS", Lines(lines));
    EXPECT_EQ(Read(dir).CallerName, k.read);
  }
}

// The caller's record number in the BBS, from every kind that carries one, and the
// path of the file the kit read.
TEST(DropFileReadTest, UserNumberAndDropFileOfEveryKind) {
  // DORINFO has no user number, so its case expects an empty string rather than a zero.
  struct Case {
    const char* file;
    std::string bytes;
    const char* userNumber;
  } cases[] = {
      {"DOOR.SYS", Lines(fixtures::DoorSysLong()), "37"},
      {"DOOR32.SYS", Lines(fixtures::Door32()), "37"},
      {"CHAIN.TXT", Lines(fixtures::ChainTxt()), "37"},
      {"SFDOORS.DAT", Lines(fixtures::SfDoors()), "37"},
      {"CALLINFO.BBS", Lines(fixtures::CallInfo()), "37"},
      {"DORINFO1.DEF", Lines(fixtures::Dorinfo()), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    TempDir dir;
    WriteFile(dir / k.file, k.bytes);
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(c.UserNumber, k.userNumber);
    EXPECT_EQ(s.path, dir / k.file);
  }
  // With EXITINFO.BBS beside it, the same DORINFO caller does get a number, from the record, in
  // every form of the table.
  for (const ExitInfoCase& k : kExitInfoCases) {
    SCOPED_TRACE(k.size);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
    WriteFile(dir / "EXITINFO.BBS", Bytes(fixtures::ExitInfo(k.size)));
    EXPECT_EQ(Read(dir).UserNumber, "37");
  }
  // A line without a number gives none; the number is read as numbers are.
  TempDir dir;
  auto lines = fixtures::DoorSysLong();
  for (const auto& [line, number] : {std::pair{"", ""}, {" 0012 ", "12"}, {"x", ""}}) {
    lines[25] = line;
    WriteFile(dir / "DOOR.SYS", Lines(lines));
    EXPECT_EQ(Read(dir).UserNumber, number) << line;
  }
}

// Whatever the BBS wrote into the caller's name and texts, none of its control
// characters reach the door: a CR in the name would address a message to someone
// else, a ^A line would become a control line, an ESC would steer the sysop's screen.
TEST(DropFileReadTest, NoControlCharacterOfTheCallersTextsReachesTheDoor) {
  using namespace std::string_literals;
  // A text drop file cannot carry a LF inside a value, since it would end the line, so this form
  // breaks with CR alone. The binary record below stores its strings by position and can hold both
  // CR and LF.
  const std::string line = "Eve\r\x01INJ: 1\r%TVictim\x1b[2J\a\0Mallory"s;
  const std::string binary = "Eve\r\n\x01INJ: 1\r\n%TVictim\x1b[2J\a\0Mallory"s;
  // The literal is split after \x01 because the d that follows is a hex digit and would be drawn
  // into the escape. The 0x81 is a CP437 letter, not a control character, and has to survive.
  const std::string text = "Dune\x1b]0;owned\a\x7f\r\x01"s + "din \x81";
  for (DropFileKind kind : fixtures::EveryDropFileKind()) {
    SCOPED_TRACE(DropFileKindName(kind));
    // This range test relies on the EXITINFO kinds standing next to each other in the enum, from
    // kExitInfoS to kExitInfoR2.
    const bool inExitInfo = kind >= DropFileKind::kExitInfoS && kind <= DropFileKind::kExitInfoR2;
    TempDir dir;
    for (const auto& [name, bytes] :
         fixtures::DropFilesOfKind(kind, inExitInfo ? binary : line, text))
      WriteFile(dir / name, bytes);
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(s.kind, kind);
    // Only the control bytes vanish; the printable rest of each sequence stays, such as the "[2J"
    // after the ESC. The NUL ends the name, so nothing of Mallory is left.
    EXPECT_EQ(c.CallerName, "EveINJ: 1%TVictim[2J");  // DORINFO's last name follows the NUL
    for (const std::string* value : {&c.CallerLocation, &c.CallerHandle, &c.DataPhone,
                                     &c.VoicePhone, &c.BbsName, &c.BirthDate})
      for (char ch : *value) EXPECT_FALSE(shared::IsControlCharacter(ch)) << *value;
    // Not every kind carries a location, so an empty one is accepted; one that is there must match
    // in full, which also proves that 0x7F is dropped.
    if (!c.CallerLocation.empty()) {
      EXPECT_EQ(c.CallerLocation, "Dune]0;owneddin \x81");
    }
  }
}

TEST(DropFileReadTest, ChainTxtBothLayouts) {
  TempDir dir;
  WriteFile(dir / "CHAIN.TXT", Lines(fixtures::ChainTxt()));
  DropSource s;
  KitControl c = Read(dir, &s);
  EXPECT_EQ(s.kind, DropFileKind::kChainTxt);
  EXPECT_EQ(c.CallerName, "JANE SAMPLE");
  EXPECT_EQ(c.CallerHandle, "JINX");
  EXPECT_EQ(c.SecurityLevel, 50);
  EXPECT_TRUE(c.AnsiCapable);
  EXPECT_EQ(c.MinutesLeft, 45);
  EXPECT_EQ(c.Baud, 19200u);
  EXPECT_EQ(c.BbsName, "Harbour Light BBS");
  EXPECT_EQ(c.NodeNumber, 1);

  auto shifted = fixtures::ChainTxt();
  shifted.insert(shifted.begin() + 19, "BBS.LOG");
  shifted[2] = "";
  WriteFile(dir / "CHAIN.TXT", Lines(shifted));
  c = Read(dir);
  EXPECT_EQ(c.Baud, 19200u);
  EXPECT_EQ(c.BbsName, "Harbour Light BBS");
  EXPECT_EQ(c.CallerName, "JINX");

  auto local = fixtures::ChainTxt();
  local[19] = "KB";
  WriteFile(dir / "CHAIN.TXT", Lines(local));
  EXPECT_EQ(Read(dir).Baud, 0u);
}

TEST(DropFileReadTest, SfDoorsCallInfoAndDoor32) {
  {
    TempDir dir;
    WriteFile(dir / "SFDOORS.DAT", Lines(fixtures::SfDoors()));
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(s.kind, DropFileKind::kSfDoors);
    EXPECT_EQ(c.CallerName, "JANE SAMPLE");
    EXPECT_EQ(c.Baud, 19200u);
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_TRUE(c.AnsiCapable);
    EXPECT_EQ(c.SecurityLevel, 50);
    EXPECT_EQ(c.NodeNumber, 3);
    EXPECT_EQ(c.VoicePhone, "03 555-0142");
    EXPECT_EQ(c.DataPhone, "03 555-0142");
    EXPECT_EQ(c.CallerLocation, "Dunedin, NZ");
  }
  {
    TempDir dir;
    WriteFile(dir / "CALLINFO.BBS", Lines(fixtures::CallInfo()));
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(s.kind, DropFileKind::kCallInfo);
    EXPECT_EQ(c.CallerName, "JANE SAMPLE");
    EXPECT_EQ(c.Baud, 19200u);
    EXPECT_EQ(c.SecurityLevel, 50);
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_TRUE(c.AnsiCapable);
    EXPECT_EQ(c.BirthDate, "04-22-68");
    EXPECT_EQ(c.NodeNumber, 3);
    auto local = fixtures::CallInfo();
    local[27] = "LOCAL";
    WriteFile(dir / "CALLINFO.BBS", Lines(local));
    EXPECT_EQ(Read(dir).Baud, 0u);
  }
  {
    TempDir dir;
    auto lines = fixtures::Door32();
    WriteFile(dir / "DOOR32.SYS", Lines(lines));
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(s.kind, DropFileKind::kDoor32);
    EXPECT_TRUE(s.hasLine);
    EXPECT_EQ(s.line.commType, 2);
    EXPECT_EQ(s.line.handle, 7);
    EXPECT_EQ(c.CallerName, "Jane Sample");
    EXPECT_EQ(c.CallerHandle, "Jinx");
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_EQ(c.NodeNumber, 3);
    lines[3] = "WWIV 5.7";
    lines[8] = "2700";
    lines[9] = "2";
    WriteFile(dir / "DOOR32.SYS", Lines(lines));
    c = Read(dir);
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_TRUE(c.AvatarCapable);
  }
}

TEST(DropFileReadTest, SearchOrderUnusableFilesAndTheConnectionFromDoor32) {
  TempDir dir;
  auto shortDoorSys = fixtures::DoorSysLong();
  shortDoorSys.resize(18);
  WriteFile(dir / "DOOR.SYS", Lines(shortDoorSys));
  WriteFile(dir / "CALLINFO.BBS", Lines(fixtures::CallInfo()));
  // DOOR32.SYS ranks behind CALLINFO.BBS as a source of caller data, yet its connection is still
  // taken: the handle 9 below can come from nowhere else.
  WriteFile(dir / "DOOR32.SYS", Lines(fixtures::Door32("2", "9")));
  DropSource s;
  KitControl c = Read(dir, &s);
  EXPECT_EQ(s.kind, DropFileKind::kCallInfo);  // DOOR.SYS of 18 lines is passed over
  EXPECT_TRUE(s.hasLine);
  EXPECT_EQ(s.line.handle, 9);

  // Files are added step by step to show the ranking: CHAIN.TXT wins over SFDOORS.DAT and
  // CALLINFO.BBS, then DORINFO1.DEF wins over them all.
  WriteFile(dir / "SFDOORS.DAT", Lines(fixtures::SfDoors()));
  WriteFile(dir / "CHAIN.TXT", Lines(fixtures::ChainTxt()));
  Read(dir, &s);
  EXPECT_EQ(s.kind, DropFileKind::kChainTxt);
  WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
  Read(dir, &s);
  EXPECT_EQ(s.kind, DropFileKind::kDorinfo);
}

TEST(DropFileReadTest, NoneFoundNamesTheDirectory) {
  TempDir dir;
  auto shortDoorSys = fixtures::DoorSysLong();
  shortDoorSys.resize(10);
  WriteFile(dir / "DOOR.SYS", Lines(shortDoorSys));
  DropSource s;
  std::string error;
  KitControl c;
  // Called directly and not through Read, which would not pass on the false result.
  EXPECT_FALSE(ReadDropFile(dir.str(), &c, &s, &error, nullptr));
  EXPECT_NE(error.find(dir.str()), std::string::npos) << error;
  EXPECT_NE(error.find("DOOR.SYS has only 10 lines"), std::string::npos) << error;
}

// --- write-back -----------------------------------------------------------------

// The bytes that differ between two images of the same length.
std::set<size_t> Changed(const std::string& a, const std::string& b) {
  std::set<size_t> out;
  EXPECT_EQ(a.size(), b.size());
  // The size check above does not stop the test, so the loop keeps to the shorter string and
  // cannot run past its end.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) out.insert(i);
  return out;
}

// Sets new values in the caller record as a door would after a sale. Several are too big for the
// narrow forms, so writing them back also tests clamping: 70000 becomes 65535 in 16 bits, and 300
// becomes 255 in a one-byte group.
void Purchase(KitControl* c) {
  c->SecurityLevel = 100;  // 0x64
  c->CallerFlags = {0x07, 0x10, 0, 0x81};
  c->NetmailCredit = 70000;  // more than a 16-bit field holds
  c->CallerGroup = 300;
  c->SubscriptionDate = "06-30-101";  // the expiry arithmetic's three-digit year
}

// A run of bytes in the record, counted from offset 0.
struct Field {
  size_t at, size;
};

TEST(DropFileWriteBackTest, ExitInfoChangesExactlyTheFieldsOfItsForm) {
  // Lists for each length the byte ranges a write-back may touch. The 903-byte form has no range
  // at 393, as it has no group, and the expiry appears only from 1493 bytes on. The largest form
  // has a layout of its own, with the group as two bytes at 726.
  struct Case {
    size_t size;
    std::vector<Field> fields;
  } cases[] = {
      {452, {{361, 4}, {365, 2}, {373, 1}, {393, 1}}},
      {454, {{361, 4}, {365, 2}, {373, 1}, {393, 1}, {441, 4}}},
      {903, {{361, 4}, {365, 2}, {373, 1}, {441, 4}}},
      {1493, {{361, 4}, {365, 2}, {373, 1}, {393, 1}, {441, 4}, {1089, 9}}},
      {2363, {{677, 4}, {681, 4}, {691, 1}, {726, 2}, {1146, 9}, {1235, 3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
    std::string original = Bytes(fixtures::ExitInfo(k.size));
    WriteFile(dir / "EXITINFO.BBS", original);
    std::string dorinfo = veldc::testing::ReadFile(dir / "DORINFO1.DEF");
    DropSource s;
    KitControl c = Read(dir, &s);
    Purchase(&c);
    WriteBackResult r = WriteBackDropFile(s, c, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    std::string now = veldc::testing::ReadFile(dir / "EXITINFO.BBS");
    // The check runs both ways: no byte outside the listed ranges may differ, and each range must
    // differ somewhere. One differing byte is enough, because parts of a new value can equal the
    // old one, such as the third flag byte, which stays 0.
    std::set<size_t> allowed;
    for (const Field& f : k.fields)
      for (size_t i = 0; i < f.size; ++i) allowed.insert(f.at + i);
    for (size_t at : Changed(original, now)) EXPECT_TRUE(allowed.count(at)) << "byte " << at;
    for (const Field& f : k.fields) {
      bool fieldChanged = false;
      for (size_t i = 0; i < f.size; ++i) fieldChanged |= original[f.at + i] != now[f.at + i];
      EXPECT_TRUE(fieldChanged) << "field at " << f.at;
    }
    // DORINFO gave part of the data, but the changes go to the record alone.
    EXPECT_EQ(veldc::testing::ReadFile(dir / "DORINFO1.DEF"), dorinfo);

    // What was written reads back as the purchase, clamped to the field widths.
    KitControl back = Read(dir);
    EXPECT_EQ(back.SecurityLevel, 100);
    EXPECT_EQ(back.CallerFlags, c.CallerFlags);
    EXPECT_EQ(back.NetmailCredit, k.size >= 2363 ? 70000 : 65535);
    if (k.size != 903) {
      EXPECT_EQ(back.CallerGroup, k.size >= 2363 ? 300 : 255);
    }
    // The three-digit year counts from 1900, so 101 is 2001 and reads back as 01.
    if (k.size >= 1493) {
      EXPECT_EQ(back.SubscriptionDate, "06-30-01");
    }
    if (k.size >= 2363) {
      // The largest form keeps the century apart from the date, as a length byte 2 followed by
      // "20". The literal is split so that the digits do not join the \x02 escape.
      EXPECT_EQ(now.substr(1235, 3),
                "\x02"
                "20");
    }
  }
}

// The log's write-back lines tell the truth about every form: "Wrote back" exactly for
// the fields the file, read again, now holds; "Apply by hand" for every other one.
TEST(DropFileWriteBackTest, TheLogLinesOfEveryFormNameWhatTheFileNowHolds) {
  const WriteBackFields after = {100, "12-30-27", 3, {0x81, 0, 0, 0x80}, 350};
  for (DropFileKind kind : fixtures::EveryDropFileKind()) {
    SCOPED_TRACE(DropFileKindName(kind));
    TempDir dir;
    for (const auto& [name, bytes] : fixtures::DropFilesOfKind(kind, "Jane Sample", "Dunedin"))
      WriteFile(dir / name, bytes);
    DropSource s;
    KitControl c = Read(dir, &s);
    // Both the old values and the file's old bytes have to be taken here, before the record is
    // overwritten and written back.
    const WriteBackFields before = WriteBackFieldsOf(c);
    const std::string original = veldc::testing::ReadFile(s.path);
    PutWriteBackFields(after, &c);
    WriteBackResult r = WriteBackDropFile(s, c, nullptr, &before);
    ASSERT_TRUE(r.ok) << r.message;
    const std::vector<std::string> lines = WriteBackLogLines(
        kind, DropFileKindName(kind), WriteBackChanges(before, after, r.carried), r.ok);

    // What the file holds is judged by a fresh read, not by r.carried, since r.carried is what the
    // log lines were made from and could not prove them wrong.
    const WriteBackFields now = WriteBackFieldsOf(Read(dir));
    const bool holds[] = {now.securityLevel == after.securityLevel,
                          now.subscriptionDate == after.subscriptionDate, now.group == after.group,
                          now.flags == after.flags, now.netmailCredit == after.netmailCredit};
    const bool changed[] = {before.securityLevel != after.securityLevel,
                            before.subscriptionDate != after.subscriptionDate,
                            before.group != after.group, before.flags != after.flags,
                            before.netmailCredit != after.netmailCredit};
    // The order must match that of holds and changed above, and that of the log lines, because one
    // index f walks all three arrays.
    const char* fields[] = {"security level ", "expiry ", "group ", "flags ", "netmail credit "};
    size_t at = 0;
    bool wroteAny = false;
    for (size_t f = 0; f < 5; ++f) {
      // A field whose value was already the new one gets no log line, so at moves on only for
      // changed fields.
      if (!changed[f]) continue;
      SCOPED_TRACE(fields[f]);
      ASSERT_LT(at, lines.size());
      const std::string& line = lines[at++];
      EXPECT_NE(line.find(fields[f]), std::string::npos) << line;
      const std::string wrote = std::string("Wrote back to ") + DropFileKindName(kind) + ": ";
      // rfind with position 0 can match only at the start of the line, which makes it a
      // starts-with test.
      EXPECT_EQ(line.rfind(holds[f] ? wrote : "Apply by hand (", 0), 0u) << line;
      wroteAny = wroteAny || holds[f];
    }
    // No line may be left over, and the file's bytes may differ only if at least one field was
    // really written.
    EXPECT_EQ(at, lines.size());
    EXPECT_EQ(veldc::testing::ReadFile(s.path) != original, wroteAny);
  }
}

TEST(DropFileWriteBackTest, UnchangedDataLeavesEveryFileByteIdentical) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"EXITINFO.BBS", Bytes(fixtures::ExitInfo(2363))},
      {"DOOR.SYS", Lines(fixtures::DoorSysLong())},
      {"CHAIN.TXT", Lines(fixtures::ChainTxt())},
      {"SFDOORS.DAT", Lines(fixtures::SfDoors())},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
    // DORINFO1.DEF comes before CHAIN.TXT and SFDOORS.DAT in the search, so if it stayed it would
    // be read in their place and the files under test never touched.
    if (std::string(k.name) != "EXITINFO.BBS") std::filesystem::remove(dir / "DORINFO1.DEF");
    WriteFile(dir / k.name, k.bytes);
    DropSource s;
    KitControl c = Read(dir, &s);
    WriteBackResult r = WriteBackDropFile(s, c, nullptr);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(veldc::testing::ReadFile(dir / k.name), k.bytes);
  }
}

// The wide group field is unsigned: a group above 32767 reads as itself and an
// unchanged visit writes it back as it was.
TEST(DropFileWriteBackTest, WideGroupKeepsItsFullUnsignedRange) {
  // 32768 is the first value a signed 16-bit field would turn negative, and 65535 the last that
  // fits.
  for (uint16_t group : {uint16_t{32768}, uint16_t{40000}, uint16_t{65535}}) {
    SCOPED_TRACE(group);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
    std::string original = Bytes(fixtures::ExitInfo(2363));
    // The low byte comes first: 40000 is 0x9C40, stored as 0x40 at 726 and 0x9C at 727.
    original[726] = static_cast<char>(group & 0xFF);
    original[727] = static_cast<char>(group >> 8);
    WriteFile(dir / "EXITINFO.BBS", original);
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_EQ(c.CallerGroup, group);
    WriteBackResult r = WriteBackDropFile(s, c, nullptr);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(veldc::testing::ReadFile(dir / "EXITINFO.BBS"), original);
  }
}

// An expiry the visit leaves alone keeps the file's own spelling, however it is written.
TEST(DropFileWriteBackTest, AnUnchangedExpiryKeepsItsSpelling) {
  // The first date is a length byte 6 and six characters without leading zeros. The second starts
  // with 0x31, or 49, far more than the field's nine bytes could hold as a length, and must still
  // give a date.
  for (std::string date : {std::string("\x06"
                                       "2-3-94"),
                           std::string("\x31"
                                       "2-31-994")}) {
    SCOPED_TRACE(date);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", Lines(fixtures::Dorinfo()));
    std::string original = Bytes(fixtures::ExitInfo(1493));
    // Replaces as many bytes as it puts in, so the record keeps its 1493 bytes and with them its
    // form.
    original.replace(1089, date.size(), date);
    WriteFile(dir / "EXITINFO.BBS", original);
    DropSource s;
    KitControl c = Read(dir, &s);
    EXPECT_FALSE(c.SubscriptionDate.empty());
    WriteBackResult r = WriteBackDropFile(s, c, nullptr);
    EXPECT_TRUE(r.ok) << r.message;
    std::string now = veldc::testing::ReadFile(dir / "EXITINFO.BBS");
    EXPECT_EQ(now.substr(1089, 9), original.substr(1089, 9));
  }
}

TEST(DropFileWriteBackTest, TextFilesChangeOnlyTheNamedLinesAndKeepTheirEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<size_t> changed;  // line numbers from 1
    std::vector<std::string> values;
  } cases[] = {
      {"DOOR.SYS", fixtures::DoorSysLong(), {15, 25}, {"100", "06/30/01"}},
      {"CHAIN.TXT", fixtures::ChainTxt(), {11}, {"100"}},
      {"SFDOORS.DAT", fixtures::SfDoors(), {11}, {"100"}},
  };
  for (const Case& k : cases) {
    for (const char* end : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(k.name) + (end[0] == '\r' ? " CR LF" : " LF"));
      TempDir dir;
      // Trailing bytes after a Ctrl-Z stay as they are.
      std::string original = Lines(k.lines, end) +
                             "\x1a"
                             "junk";
      WriteFile(dir / k.name, original);
      DropSource s;
      KitControl c = Read(dir, &s);
      Purchase(&c);
      WriteBackResult r = WriteBackDropFile(s, c, nullptr);
      ASSERT_TRUE(r.ok) << r.message;
      std::vector<std::string> expected = k.lines;
      for (size_t i = 0; i < k.changed.size(); ++i) expected[k.changed[i] - 1] = k.values[i];
      EXPECT_EQ(veldc::testing::ReadFile(dir / k.name), Lines(expected, end) +
                                                            "\x1a"
                                                            "junk");
    }
  }
}

TEST(DropFileWriteBackTest, DoorSysDateKeepsTheStyleOfTheLine) {
  // The old line decides the separator and the number of year digits. Year 101 is 2001, written 01
  // or 2001, and 85 becomes 1985 where four digits are in use. An empty line gets slashes and two
  // digits.
  struct Case {
    const char* original;
    const char* kitDate;
    const char* written;
  } cases[] = {
      {"12/31/95", "06-30-101", "06/30/01"},
      {"12-31-95", "06-30-96", "06-30-96"},
      {"12/31/1995", "06-30-101", "06/30/2001"},
      {"12/31/1995", "06-30-85", "06/30/1985"},
      {"", "06-30-01", "06/30/01"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.original);
    EXPECT_EQ(DoorSysDate(k.kitDate, k.original), k.written);
  }
  // No expiry gives an empty line, whatever stood there before.
  EXPECT_EQ(DoorSysDate("", "12/31/95"), "");
}

TEST(DropFileWriteBackTest, ShortFormsWriteNothingAndMissingLinesAreNotCreated) {
  TempDir dir;
  auto shortForm = fixtures::DoorSysLong();
  shortForm.resize(31);
  std::string bytes = Lines(shortForm);
  WriteFile(dir / "DOOR.SYS", bytes);
  DropSource s;
  KitControl c = Read(dir, &s);
  Purchase(&c);
  EXPECT_TRUE(WriteBackDropFile(s, c, nullptr).ok);
  EXPECT_EQ(veldc::testing::ReadFile(dir / "DOOR.SYS"), bytes);

  TextDropFile chain = TextDropFile::Parse("1\r\n2\r\n");
  EXPECT_FALSE(PatchTextDropFile(DropFileKind::kChainTxt, c, &chain));
  EXPECT_EQ(chain.Bytes(), "1\r\n2\r\n");
}

TEST(DropFileWriteBackTest, AFileThatCannotBeOpenedIsReported) {
  TempDir dir;
  WriteFile(dir / "DOOR.SYS", Lines(fixtures::DoorSysLong()));
  DropSource s;
  KitControl c = Read(dir, &s);
  // The file vanishes between read and write-back. It must be reported as missing and not created
  // anew with only a few values in it.
  std::filesystem::remove(dir / "DOOR.SYS");
  Purchase(&c);
  WriteBackResult r = WriteBackDropFile(s, c, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("cannot open"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("DOOR.SYS"), std::string::npos) << r.message;
  EXPECT_FALSE(veldc::testing::Exists(dir / "DOOR.SYS"));
}

TEST(TextDropFileTest, LinesKeepTheirEndsAndTheLastMayLackOne) {
  TextDropFile f = TextDropFile::Parse("a\r\nb\nc\r\r\nd");
  ASSERT_EQ(f.LineCount(), 4u);
  EXPECT_EQ(f.Line(1), "a");
  EXPECT_EQ(f.Line(3), "c");
  EXPECT_EQ(f.Line(4), "d");
  EXPECT_EQ(f.Line(5), "");
  EXPECT_TRUE(f.Replace(2, "bee"));
  EXPECT_FALSE(f.Replace(9, "x"));
  EXPECT_EQ(f.Bytes(), "a\r\nbee\nc\r\r\nd");
  // A line end at the very end does not open another, empty line.
  EXPECT_EQ(TextDropFile::Parse("x\r\n").LineCount(), 1u);
  // Lines stop at the Ctrl-Z, so the y after it is not counted.
  EXPECT_EQ(TextDropFile::Parse("x\r\n\x1ay\r\n").LineCount(), 1u);
}

TEST(TextDropFileTest, NumbersFlagsAndDates) {
  // The number is read from the start of the text and ends at the first character that does not
  // fit, which drops both the modem settings and the decimals.
  EXPECT_EQ(NumberValue("2400 BAUD,N,8,1"), 2400);
  EXPECT_EQ(NumberValue("  2700.00"), 2700);
  EXPECT_EQ(NumberValue("-1"), -1);
  EXPECT_EQ(NumberValue("KB"), 0);
  // NumberValue gives 0 for text without digits, so HasNumber is needed to tell that from a
  // written 0.
  EXPECT_FALSE(HasNumber("KB"));
  EXPECT_TRUE(YesValue("y"));
  EXPECT_FALSE(YesValue("N"));
  EXPECT_TRUE(TrueValue("true "));
  EXPECT_FALSE(TrueValue("TRUEISH"));
  EXPECT_EQ(KitDate("05/14/95"), "05-14-95");
  // Dates come out as MM-DD-YY with zeros filled in. The month stands first, so 13/01/95 is no
  // date and gives an empty string.
  EXPECT_EQ(KitDate("5/4/1995"), "05-04-95");
  EXPECT_EQ(KitDate("00/00/00"), "");
  EXPECT_EQ(KitDate("13/01/95"), "");
  EXPECT_EQ(KitDate("soon"), "");
}

}  // namespace
}  // namespace veldc::kit
