// Composing and saving *.MSG messages: the header at its offsets, the control lines
// the address setters append, and the number each message gets.

#include <gtest/gtest.h>

#include "fido_fixture.h"
#include "poster/date_time.h"

namespace veldc::poster {
namespace {

// BeginMessage opens a temporary file, the writers and setters fill it, and Save turns it into the
// next numbered message. The tests look at the directory and the raw bytes afterwards; no
// temporary file may remain after a save, a failure or the end of the area.
class FidoSaveTest : public FidoFixture {};

TEST_F(FidoSaveTest, TheWorkedExampleIsSavedAsTwoMsgByteForByte) {
  auto area = Area();
  // The arrival stamp at 180 is taken from the clock during the post, so it is only bounded by two
  // readings and then blanked before the whole file is compared.
  const uint32_t before = CurrentDateTime();
  ASSERT_EQ(Post(*area, {"Hello"}), 0);
  const uint32_t after = CurrentDateTime();
  EXPECT_EQ(area->GetNumber(), 2);
  ASSERT_EQ(Names(), std::vector<std::string>{"2.msg"});

  std::string expected(196, '\0');
  expected.replace(0, 5, "Sysop");
  expected.replace(36, 3, "All");
  expected.replace(72, 17, "Your Access Level");
  expected.replace(144, 19, "15 Jun 95  14:30:00");
  // Date word 0x1ECF, then time word 0x73C0, both low byte first: 15 * 512 + 6 * 32 + 15 is 15
  // June of 1980 + 15, and 14 * 2048 + 30 * 32 is 14:30.
  expected.replace(176, 4, "\xCF\x1E\xC0\x73");
  expected.replace(186, 2, "\x01\x01");
  expected.replace(190, 6, "Hello\r");
  std::string got = Bytes("2.msg");
  ASSERT_EQ(got.size(), 196u);
  const uint32_t arrived = StampAt(got, 180);
  EXPECT_GE(arrived, before);
  EXPECT_LE(arrived, after);
  got.replace(180, 4, std::string(4, '\0'));
  EXPECT_EQ(got, expected);
}

TEST_F(FidoSaveTest, TheNumberIsOneMoreThanTheHighestNumberedFile) {
  struct Case {
    std::vector<std::string> present;
    std::string saved;
  } cases[] = {
      {{}, "2.msg"},
      {{"1.MSG", "7.MSG", "README.MSG"}, "8.msg"},
      {{"12.Msg", "3.msg", "40.txt", "41"}, "13.msg"},
      {{"00009.MSG"}, "10.msg"},
      // A composer's temporary file (eight hex digits, no extension) is no message.
      {{"00000099", "5.msg.bak", ".7.msg"}, "2.msg"},
      {{"65534.msg"}, "65535.msg"},
  };
  for (const Case& c : cases) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(e.path());
    // The old contents carry the name, so a file that Save replaced would show. 00000099 has the
    // form of a composer's file but was written just now, so the sweep for dead ones leaves it
    // too.
    for (const std::string& name : c.present) Put(name, "old " + name);
    auto area = Area();
    EXPECT_EQ(Post(*area, {"Hello"}), 0);
    std::vector<std::string> expected = c.present;
    expected.push_back(c.saved);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected) << c.saved;
    for (const std::string& name : c.present) EXPECT_EQ(Bytes(name), "old " + name);
  }
}

TEST_F(FidoSaveTest, NoNumberIsLeftAfter65535AndNothingStaysBehind) {
  Put("65535.MSG", "old");
  auto area = Area();
  EXPECT_EQ(Post(*area, {"Hello"}), kFidoNumbersUsedUp);
  // A Save that finds no number gives up the composed text: its temporary file is erased and the
  // name forgotten.
  EXPECT_EQ(area->TempName(), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"65535.MSG"});
  EXPECT_STRNE(FidoCodeText(kFidoNumbersUsedUp), nullptr);
}

// A writer whose directory scan is out of date, as when another one saves between
// its scan and its rename.
class StaleArea : public FidoArea {
 public:
  StaleArea() : FidoArea(BufferedFile::Make(kBufferSize), BufferedFile::Make(kBufferSize)) {}
  // Save then tries 2 first, finds it taken, and must step on by itself to 3 and 4.
  int32_t GetHighNumber() override { return 1; }
};

TEST_F(FidoSaveTest, ANumberTakenMeanwhileIsNeverOverwrittenTheNextOneIsUsed) {
  Put("2.msg", "first writer");
  // The capitals matter: where file names are case-sensitive, a rename to 3.msg would succeed
  // beside 3.MSG and leave two messages with number 3.
  Put("3.MSG", "second writer");
  StaleArea area;
  area.SetLocation(dir.str());
  ASSERT_EQ(Post(area, {"third writer"}), 0);
  EXPECT_EQ(area.GetNumber(), 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "3.MSG", "4.msg"}));
  EXPECT_EQ(Bytes("2.msg"), "first writer");
  EXPECT_EQ(Bytes("3.MSG"), "second writer");
  EXPECT_EQ(Text(Bytes("4.msg")), "third writer\r");
}

// A nonzero origin point adds FMPT and a nonzero destination point TOPT. INTL needs both zones to
// be nonzero, even when they are equal. Without control lines, net and node still go into the
// header.
TEST_F(FidoSaveTest, AddressSettersAppendPointAndIntlLines) {
  struct Case {
    const char* name;
    FidoAddress orig, dest;
    std::string tail;
  } cases[] = {
      {"point and zones",
       {2, 250, 10, 3},
       {1, 100, 5, 0},
       "\x01"
       "FMPT 3\r\x01INTL 1:100/5 2:250/10\r"},
      {"both points",
       {2, 250, 10, 3},
       {2, 250, 20, 7},
       "\x01"
       "FMPT 3\r\x01TOPT 7\r\x01INTL 2:250/20 2:250/10\r"},
      // The origin is set first, while the destination zone is still 0.
      {"origin zone 0", {0, 250, 10, 0}, {2, 100, 5, 0}, ""},
      {"no addresses", {}, {}, ""},
  };
  for (const Case& c : cases) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(e.path());
    auto area = Area();
    ASSERT_EQ(Post(*area, {"Body"}, c.orig, c.dest), 0) << c.name;
    const std::string bytes = Bytes("2.msg");
    EXPECT_EQ(Text(bytes), "Body\r" + c.tail) << c.name;
    EXPECT_EQ(U16(bytes, 168), static_cast<uint16_t>(c.orig.Node)) << c.name;
    EXPECT_EQ(U16(bytes, 172), static_cast<uint16_t>(c.orig.Net)) << c.name;
    EXPECT_EQ(U16(bytes, 166), static_cast<uint16_t>(c.dest.Node)) << c.name;
    EXPECT_EQ(U16(bytes, 174), static_cast<uint16_t>(c.dest.Net)) << c.name;
  }
}

TEST_F(FidoSaveTest, AControlLineAfterAnOpenLineStartsOnALineOfItsOwn) {
  auto area = Area();
  area->BeginMessage();
  area->WriteText("no return");
  // The setter has to end the open line first. No INTL line follows because the destination zone
  // is never set.
  area->SetOrigAddress({2, 250, 10, 3});
  ASSERT_EQ(area->Save(), 0);
  EXPECT_EQ(Text(Bytes("2.msg")),
            "no return\r\x01"
            "FMPT 3\r");
}

TEST_F(FidoSaveTest, AttributeSettersChangeOnlyTheirBit) {
  struct Case {
    void (FidoArea::*set)(bool);
    uint16_t bit;
  } cases[] = {
      {&FidoArea::SetPrivate, 0x0001},        {&FidoArea::SetCrash, 0x0002},
      {&FidoArea::SetReceived, 0x0004},       {&FidoArea::SetSent, 0x0008},
      {&FidoArea::SetFileAttach, 0x0010},     {&FidoArea::SetKillSent, 0x0080},
      {&FidoArea::SetLocal, 0x0100},          {&FidoArea::SetFileRequest, 0x0800},
      {&FidoArea::SetReceiptRequest, 0x1000}, {&FidoArea::SetIsReceipt, 0x2000},
      {&FidoArea::SetAuditRequest, 0x4000},
  };
  auto area = Area();
  area->BeginMessage();
  uint16_t expected = 0;
  for (const Case& c : cases) {
    (area.get()->*c.set)(true);
    expected |= c.bit;
  }
  // Every second bit is cleared while its neighbours stay set, so a setter that touched another
  // bit would show. The word goes from 0x799F to 0x288A.
  for (size_t i = 0; i < std::size(cases); i += 2) {
    // Through named values: g++ 12 under -fsanitize=undefined miscompiles
    // `f()->*array[i].member` and calls the wrong function.
    const Case c = cases[i];
    FidoArea& a = *area;
    (a.*c.set)(false);
    expected = static_cast<uint16_t>(expected & ~c.bit);
  }
  EXPECT_TRUE(area->IsCrash());
  EXPECT_FALSE(area->IsPrivate());
  ASSERT_EQ(area->Save(), 0);
  EXPECT_EQ(U16(Bytes("2.msg"), 186), expected);
}

TEST_F(FidoSaveTest, HeaderTextsAreCutToTheirSlotsAndNumbersToSixteenBits) {
  auto area = Area();
  area->BeginMessage();
  // A slot keeps room for its NUL: 36 bytes hold 35 characters and 72 hold 71. The name of exactly
  // 35 is stored whole.
  area->SetFrom(std::string(40, 'f'));
  area->SetTo(std::string(35, 't'));
  area->SetSubject(std::string(80, 's'));
  area->SetCost(7);
  area->SetReplyTo(70001);
  area->SetFirstReply(3);
  // A single-digit month or hour is padded and missing seconds become 00; the two-digit year 03 is
  // 2003 in the stamp.
  area->SetDate("1-02-03");
  area->SetTime("9:05");
  ASSERT_EQ(area->Save(), 0);
  const std::string b = Bytes("2.msg");
  EXPECT_EQ(b.substr(0, 36), std::string(35, 'f') + '\0');
  EXPECT_EQ(b.substr(36, 36), std::string(35, 't') + '\0');
  EXPECT_EQ(b.substr(72, 72), std::string(71, 's') + '\0');
  EXPECT_EQ(b.substr(144, 20), std::string("02 Jan 03  09:05:00") + '\0');
  EXPECT_EQ(U16(b, 170), 7);
  EXPECT_EQ(U16(b, 184), 70001 & 0xFFFF);
  EXPECT_EQ(U16(b, 188), 3);
  EXPECT_EQ(StampAt(b, 176), PackDateTime({2003, 1, 2, 9, 5, 0}));
  EXPECT_EQ(b.size(), 190u);  // no text, and no NUL added
}

TEST_F(FidoSaveTest, ATextLongerThanTheBufferKeepsHeaderAndTextApart) {
  std::vector<std::string> lines;
  std::string text;
  // The lines come to 8290 bytes. Post sets the header fields only after the text, so they must
  // still land at the start of the file and not among the text.
  for (int i = 0; i < 300; ++i) {
    lines.push_back("Line " + std::to_string(i) + " of a long message.");
    text += lines.back() + "\r";
  }
  auto area = Area();
  ASSERT_EQ(Post(*area, lines, {2, 250, 10, 3}, {2, 250, 20, 0}), 0);
  const std::string b = Bytes("2.msg");
  EXPECT_EQ(b.substr(0, 6), std::string("Sysop") + '\0');
  EXPECT_EQ(U16(b, 186), 0x0101);
  EXPECT_EQ(Text(b), text +
                         "\x01"
                         "FMPT 3\r\x01INTL 2:250/20 2:250/10\r");
}

TEST_F(FidoSaveTest, AMissingDirectoryGives1001AndCreatesNothing) {
  auto area = FidoArea::Make();
  area->SetLocation(dir / "missing");
  EXPECT_FALSE(area->Exists());
  EXPECT_TRUE(Area()->Exists()) << "an empty directory is an area without messages";
  area->BeginMessage();
  // BeginMessage returns nothing, so the failure shows only in Error. The calls after it must
  // create nothing, and Save must report this same code.
  EXPECT_EQ(area->Error(), kFidoNoTempName);
  area->WriteLine("Hello");
  area->SetFrom("Sysop");
  area->SetPrivate(true);
  EXPECT_EQ(area->Save(), kFidoNoTempName);
  EXPECT_FALSE(testing::Exists(dir / "missing"));
  EXPECT_TRUE(Names().empty());
}

TEST_F(FidoSaveTest, AnUnsavedMessageLeavesNoFileAndASavedOneIsSavedOnce) {
  {
    auto area = Area();
    area->BeginMessage();
    area->WriteLine("discarded by the next BeginMessage");
    ASSERT_FALSE(area->TempName().empty());
    ASSERT_EQ(Names().size(), 1u);
    // The first temporary file goes when the second is made, so the count stays at one; the second
    // goes with the area at the closing brace.
    area->BeginMessage();
    area->WriteLine("discarded by the end of the area");
    EXPECT_EQ(Names().size(), 1u);
  }
  EXPECT_TRUE(Names().empty());

  auto area = Area();
  ASSERT_EQ(Post(*area, {"once"}), 0);
  // The first Save closed the file, so there is nothing left to save. Destroying the area
  // afterwards must not erase the message it saved.
  EXPECT_EQ(area->Save(), kFileNotOpen);
  area.reset();
  EXPECT_EQ(Names(), std::vector<std::string>{"2.msg"});
}

TEST_F(FidoSaveTest, ALocationWithoutSeparatorIsUsedWithOne) {
  auto area = FidoArea::Make();
  area->SetLocation(dir.str());
  EXPECT_EQ(area->Location(), dir.str() + "/");
  // A trailing backslash counts as a separator and gets no slash after it; the save below must
  // still land in the same directory.
  area->SetLocation(dir.str() + "\\");
  EXPECT_EQ(area->Location(), dir.str() + "\\");
  ASSERT_EQ(Post(*area, {"Hello"}), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"2.msg"});
}

}  // namespace
}  // namespace veldc::poster
