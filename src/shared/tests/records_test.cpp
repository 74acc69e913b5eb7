// Record layouts: fields at their offsets, and bytes no field covers carried through.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/money_text.h"
#include "shared/setup_record.h"
#include "shared/stock_record.h"
#include "test_support.h"

namespace veldc::shared {
namespace {

// Takes exactly n bytes, NULs included, so a caller can ask for one byte more than the text and
// check its terminator too: 12 bytes at offset 42 are the 11 characters of the JAM path and the
// NUL behind them.
std::string Text(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}
// Builds the word from single bytes, low byte first, so the expected layout depends neither on the
// host's byte order nor on alignment. The result is unsigned: a stored -2 reads as 0xFFFE.
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
  // The top byte is widened before its shift. As a plain int, a value of 0x80 or more shifted by
  // 24 would run into the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

TEST(SetupRecordTest, FieldsLandAtTheirOffsets) {
  SetupRecord r;
  r.HudsonPath = "C:\\RA\\MSG\\";
  r.JamBasePath = "C:\\JAM\\CHIT";
  r.DoorDir = "C:\\DOOR\\";
  r.SwapDir = "C:\\SWAP\\";
  r.LogFileName = "C:\\DOOR\\VDC%.LOG";
  r.Active10Path = "A10";
  r.Active25Path = "A25";
  r.RefundFilePath = "REFUND.TXT";
  r.SystemName = "Velda BBS!";
  r.SysopName = "Joe Sysop";
  r.PhoneNumber = "555-1234";
  r.NetAddress = "2:250/10.3";
  r.OptionBits = 0x0006;
  r.MessageBaseType = kBaseEzycom;
  r.SystemType = kSystemOthers;
  r.LockedBps = "19200";
  // A negative number shows that the two bytes at 816 are sign-extended on the way back: 0xFFFE
  // must decode to -2, not 65534.
  r.MessageAreaNumber = -2;
  r.PagingStart = {"01:00", "02:00", "03:00", "04:00", "05:00", "06:00", "07:00"};
  r.PagingEnd = {"11:00", "12:00", "13:00", "14:00", "15:00", "16:00", "23:59"};
  r.PageDuration = 10;
  r.MaximumDoorTime = 45;
  r.InactivityTimeout = 300;
  r.AllowRefund = 1;
  // Too large for 16 bits on purpose: a field cut to two bytes would come back as 4464 (70000 -
  // 65536).
  r.RefundSurcharge = 70000;
  r.ChatUserFore = 14;
  r.ChatSysopFore = 15;
  r.ChatUserBack = 1;
  r.ChatSysopBack = 4;
  auto b = r.Encode();
  ASSERT_EQ(b.size(), 1008u);
  // The expected texts that end in a NUL are built with an explicit length, since a string made
  // from the bare literal would stop before that NUL.
  EXPECT_EQ(Text(&b[0], 11), std::string("C:\\RA\\MSG\\\0", 11));
  EXPECT_EQ(Text(&b[42], 12), std::string("C:\\JAM\\CHIT\0", 12));
  EXPECT_EQ(Text(&b[84], 9), std::string("C:\\DOOR\\\0", 9));
  EXPECT_EQ(Text(&b[126], 8), "C:\\SWAP\\");
  EXPECT_EQ(Text(&b[168], 16), "C:\\DOOR\\VDC%.LOG");
  EXPECT_EQ(Text(&b[210], 4), std::string("A10\0", 4));
  EXPECT_EQ(Text(&b[252], 4), std::string("A25\0", 4));
  EXPECT_EQ(Text(&b[294], 10), "REFUND.TXT");
  EXPECT_EQ(Text(&b[672], 10), "Velda BBS!");
  EXPECT_EQ(Text(&b[714], 9), "Joe Sysop");
  EXPECT_EQ(Text(&b[756], 8), "555-1234");
  EXPECT_EQ(Text(&b[783], 11), std::string("2:250/10.3\0", 11));
  EXPECT_EQ(U16(&b[803]), 6);
  EXPECT_EQ(U16(&b[805]), 8);
  EXPECT_EQ(U16(&b[807]), 0x8000);
  EXPECT_EQ(Text(&b[809], 6), std::string("19200\0", 6));
  EXPECT_EQ(U16(&b[816]), 0xFFFE);
  EXPECT_EQ(Text(&b[818], 6), std::string("01:00\0", 6));
  // Each time takes 7 bytes, of which the text and its NUL fill 6. The seventh day therefore
  // starts at 818 + 42 = 860 and ends at 866, right before the first end time at 867.
  EXPECT_EQ(Text(&b[818 + 6 * 7], 5), "07:00");
  EXPECT_EQ(Text(&b[867], 5), "11:00");
  EXPECT_EQ(Text(&b[867 + 6 * 7], 5), "23:59");
  EXPECT_EQ(U16(&b[916]), 10);
  EXPECT_EQ(U16(&b[918]), 45);
  EXPECT_EQ(U16(&b[920]), 300);
  EXPECT_EQ(U16(&b[922]), 1);
  EXPECT_EQ(U32(&b[924]), 70000u);
  EXPECT_EQ(U16(&b[928]), 14);
  EXPECT_EQ(U16(&b[930]), 15);
  EXPECT_EQ(U16(&b[932]), 1);
  EXPECT_EQ(U16(&b[934]), 4);
  for (size_t i = 936; i < 1008; ++i) EXPECT_EQ(b[i], 0) << i;

  SetupRecord back = SetupRecord::Decode(b);
  // Equal bytes alone could come from a record that merely carries its image along, so some
  // decoded fields are compared as well.
  EXPECT_EQ(back.Encode(), b);
  EXPECT_EQ(back.NetAddress, "2:250/10.3");
  EXPECT_EQ(back.PagingEnd[6], "23:59");
  EXPECT_EQ(back.RefundSurcharge, 70000);
  EXPECT_EQ(back.MessageAreaNumber, -2);
}

TEST(SetupRecordTest, UncoveredBytesSurviveLoadAndSave) {
  std::array<uint8_t, 1008> image{};
  // Neighbouring bytes differ by 7 (modulo 256), so a byte that is lost, zeroed or shifted by one
  // place shows up in the comparison below.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  // Make the text slots proper strings so that they decode; their tails stay odd.
  for (size_t slot = 0; slot < 16; ++slot) image[slot * 42 + 5] = 0;
  // These texts lie outside the sixteen 42-byte slots, which end at 16 * 42 = 672. Each is cut to
  // three characters.
  image[672 + 3] = image[714 + 3] = image[756 + 3] = image[783 + 3] = image[809 + 3] = 0;
  // The seven start times and seven end times adjoin (818 + 49 = 867), so one loop ends all 14
  // texts after five characters.
  for (size_t d = 0; d < 14; ++d) image[818 + d * 7 + 5] = 0;
  SetupRecord r = SetupRecord::Decode(image);
  r.DoorDir = "X";  // a shorter text keeps what its slot held after the old end
  auto out = r.Encode();
  for (size_t i = 0; i < image.size(); ++i) {
    // Saving "X" may change only the letter at 84 and its NUL at 85. Bytes 86 to 125 must still
    // hold the old image, including the old terminator at 89.
    if (i == 84 || i == 85) continue;
    EXPECT_EQ(out[i], image[i]) << "byte " << i;
  }
  EXPECT_EQ(out[84], 'X');
  EXPECT_EQ(out[85], 0);
}

TEST(SetupRecordTest, CreationDefaults) {
  // The directory is passed without a closing backslash. DoorDir gains one, and the paths below it
  // are joined with one; SwapDir does not depend on the argument.
  SetupRecord r = NewSetupRecord("C:\\BBS\\DOOR");
  EXPECT_EQ(r.HudsonPath, "");
  EXPECT_EQ(r.JamBasePath, "C:\\BBS\\DOOR\\CHIT");
  EXPECT_EQ(r.DoorDir, "C:\\BBS\\DOOR\\");
  EXPECT_EQ(r.SwapDir, "C:\\SWAP\\");
  EXPECT_EQ(r.LogFileName, "C:\\BBS\\DOOR\\VDC%.LOG");
  EXPECT_EQ(r.Active10Path, "C:\\BBS\\DOOR\\ACTIVE10.DAT");
  EXPECT_EQ(r.Active25Path, "C:\\BBS\\DOOR\\ACTIVE25.DAT");
  EXPECT_EQ(r.SystemName, "Velda BBS!");
  EXPECT_EQ(r.MessageBaseType, kBaseHudson);
  EXPECT_EQ(r.SystemType, kSystemRemoteAccess);
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(r.PagingStart[d], "00:00");
    EXPECT_EQ(r.PagingEnd[d], "00:00");
  }
  EXPECT_EQ(r.PageDuration, 10);
  EXPECT_EQ(r.InactivityTimeout, 300);
  EXPECT_EQ(r.ChatUserFore, 1);
  EXPECT_EQ(r.ChatSysopFore, 2);
  auto b = r.Encode();
  // Slots 8 to 15 cover offsets 336 to 671. In a new record each must begin with two zero bytes.
  for (size_t slot = 8; slot < 16; ++slot) {
    EXPECT_EQ(b[slot * 42], 0);
    EXPECT_EQ(b[slot * 42 + 1], 0);
  }
  for (size_t i = 936; i < 1008; ++i) EXPECT_EQ(b[i], 0);
}

TEST(SetupRecordTest, LockedBpsLoadCheck) {
  struct Case {
    // The texts hold NULs, so they are copied by length, not as C strings. Digits, a leading blank
    // and an all-zero slot pass; a letter fails even behind the terminator, as in the last case,
    // so the check has to look at all seven bytes and not just at the decoded text.
    const char* bytes;  // the 7 bytes
    bool cleared;
  } cases[] = {{"19200\0\0", false},
               {"19k2\0\0\0", true},
               {" 9600\0\0", false},
               {"\0\0\0\0\0\0\0", false},
               {"38400\0x", true}};
  for (const Case& c : cases) {
    std::array<uint8_t, 1008> image{};
    std::memcpy(&image[809], c.bytes, 7);
    SetupRecord r = SetupRecord::Decode(image);
    EXPECT_EQ(CheckLockedBps(r), c.cleared) << c.bytes;
    auto out = r.Encode();
    if (c.cleared) {
      // Emptying the text alone would not do, because a shorter text leaves the rest of its slot
      // as it was: the "x" at offset 815 would survive and fail the next load too.
      for (int i = 0; i < 7; ++i) EXPECT_EQ(out[809 + i], 0);
      EXPECT_EQ(r.LockedBps, "");
    } else {
      EXPECT_EQ(std::memcmp(&out[809], c.bytes, 7), 0);
    }
  }
}

TEST(SetupRecordTest, FileRoundTripAndShortFile) {
  veldc::testing::TempDir dir;
  SetupRecord r = NewSetupRecord(dir.str());
  ASSERT_EQ(WriteSetupFile(dir / "VDCSETUP.CFG", r), 0);
  EXPECT_EQ(veldc::testing::ReadFile(dir / "VDCSETUP.CFG").size(), 1008u);
  SetupRecord back;
  // The name is given in the other case, so the reader has to find the file without regard to
  // case.
  ASSERT_EQ(ReadSetupFile(dir / "vdcsetup.cfg", &back), 0);
  EXPECT_EQ(back.Encode(), r.Encode());
  // Seven bytes are a valid file: the record loads with status 0, and what lies past the end of
  // the file counts as zero. A missing file gives status 2 instead.
  veldc::testing::WriteFile(dir / "SHORT.CFG", std::string("C:\\RA\\\0", 7));
  ASSERT_EQ(ReadSetupFile(dir / "SHORT.CFG", &back), 0);
  EXPECT_EQ(back.HudsonPath, "C:\\RA\\");
  EXPECT_EQ(back.MessageBaseType, 0);
  EXPECT_EQ(ReadSetupFile(dir / "NONE.CFG", &back), 2);
}

TEST(AccountRecordTest, GoldenBytes) {
  AccountRecord a;
  a.name = "John Caller";
  a.balance = 35;
  a.total = -1;
  a.deleteMark = 1;
  auto b = a.Encode();
  // The record is 46 bytes: 36 for the name with its NUL padding, 4 each for balance and total,
  // and 2 for the delete mark, with no gaps between them.
  std::string expected("John Caller", 11);
  expected.append(25, '\0');
  expected += std::string("\x23\0\0\0\xFF\xFF\xFF\xFF\x01\0", 10);
  EXPECT_EQ(Text(b.data(), b.size()), expected);
  AccountRecord back = AccountRecord::Decode(b);
  EXPECT_EQ(back.name, "John Caller");
  EXPECT_EQ(back.balance, 35);
  EXPECT_EQ(back.total, -1);
  EXPECT_EQ(back.deleteMark, 1);
  a.name = std::string(50, 'N');  // cut to 35 characters and the NUL
  EXPECT_EQ(AccountRecord::Decode(a.Encode()).name, std::string(35, 'N'));
}

TEST(AccessOptionTest, GoldenBytesAndReservedTail) {
  std::array<uint8_t, 103> image{};
  // The tail gets a pattern before decoding, because Encode can only return what Decode took in.
  // The sum passes 255 at i = 96 (0xA0 + 96 = 256), where the cast wraps it to 0.
  for (size_t i = 85; i < 103; ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
  AccessOption o = AccessOption::Decode(image);
  o.Description = "Level 35 for a year";
  o.NewSecurity = 35;
  o.FlagSettings = {0x81, 0x00, 0xFF, 0x02};
  o.Cost = 25;
  o.NetmailAward = 50;
  o.Months = 12;
  o.Group = 3;
  auto b = o.Encode();
  EXPECT_EQ(Text(b.data(), 20), std::string("Level 35 for a year\0", 20));
  EXPECT_EQ(U32(&b[61]), 35u);
  EXPECT_EQ(b[65], 0x81);
  EXPECT_EQ(b[67], 0xFF);
  EXPECT_EQ(b[68], 0x02);
  EXPECT_EQ(U32(&b[69]), 25u);
  EXPECT_EQ(U32(&b[73]), 50u);
  EXPECT_EQ(U32(&b[77]), 12u);
  EXPECT_EQ(U32(&b[81]), 3u);
  for (size_t i = 85; i < 103; ++i) EXPECT_EQ(b[i], static_cast<uint8_t>(0xA0 + i)) << i;
  AccessOption back = AccessOption::Decode(b);
  EXPECT_TRUE(back.Used());
  EXPECT_EQ(back.Encode(), b);
  EXPECT_FALSE(AccessOption::Decode(std::array<uint8_t, 103>{}).Used());
}

TEST(StockRecordTest, LinesAndIds) {
  StockRecord r{"1234567"};
  auto b = r.Encode();
  EXPECT_EQ(std::string(b.data(), b.size()), "1234567\r\n");
  // The mark has seven characters, like an ID, so a used line keeps the 9-byte length and can take
  // the place of the ID's line.
  StockRecord used{std::string(kUsedMark)};
  EXPECT_TRUE(used.IsUsed());
  EXPECT_EQ(std::string(used.Encode().data(), 9), " *USED*\r\n");
  struct Case {
    const char* text;
    bool id;
  } cases[] = {{"1234567", true},  {"123456", false},  {"12345678", false},
               {"12345a7", false}, {" *USED*", false}, {"", false}};
  // An ID is exactly seven digits. The used mark has the right length and is still refused.
  for (const Case& c : cases) EXPECT_EQ(IsChitId(c.text), c.id) << c.text;
  EXPECT_EQ(WithoutLineEnd("1234567\r\n"), "1234567");
  EXPECT_EQ(WithoutLineEnd("1234567\n"), "1234567");
  EXPECT_EQ(WithoutLineEnd("1234567"), "1234567");
}

}  // namespace
}  // namespace veldc::shared

namespace veldc::shared {
namespace {

// INT64_MIN has no positive counterpart in int64_t, so the amount cannot simply be negated before
// its digits are written: 9223372036854775808 is one more than the largest value.
TEST(DollarsTextTest, TheMinusGoesBeforeTheDollarSign) {
  struct Case {
    int64_t dollars;
    const char* text;
  } cases[] = {{0, "$0.00"},
               {15, "$15.00"},
               {-15, "-$15.00"},
               {INT32_MIN, "-$2147483648.00"},
               {INT64_MIN, "-$9223372036854775808.00"}};
  for (const Case& c : cases) EXPECT_EQ(DollarsText(c.dollars), c.text) << c.dollars;
}

}  // namespace
}  // namespace veldc::shared
