/*
 * Pins the path from colour words to terminal bytes: a description becomes a PC attribute, and the
 * attribute becomes ANSI or AVATAR codes, or nothing for ASCII. The later tests run whole texts
 * and display files through the encoders, where colour, CP437 translation and line ends meet.
 */
#include "door/kit/colour.h"

#include <gtest/gtest.h>

#include "door/kit/output_encoding.h"
#include "shared/cp437.h"

namespace veldc::kit {
namespace {

struct ColourCase {
  const char* words;
  uint8_t attribute;
  const char* ansi;
};

// Every name and modifier, the door's own descriptions and the odd ones.
const ColourCase kColourCases[] = {
    {"black", 0x00, "\x1b[0;30;40m"},
    {"blue", 0x01, "\x1b[0;34;40m"},
    {"green", 0x02, "\x1b[0;32;40m"},
    {"cyan", 0x03, "\x1b[0;36;40m"},
    {"red", 0x04, "\x1b[0;31;40m"},
    {"magenta", 0x05, "\x1b[0;35;40m"},
    {"yellow", 0x06, "\x1b[0;33;40m"},
    {"brown", 0x06, "\x1b[0;33;40m"},
    {"white", 0x07, "\x1b[0;37;40m"},
    {"grey", 0x07, "\x1b[0;37;40m"},
    {"bright red", 0x0C, "\x1b[0;1;31;40m"},
    {"bright white", 0x0F, "\x1b[0;1;37;40m"},
    {"bright blue", 0x09, "\x1b[0;1;34;40m"},
    {"bright yellow", 0x0E, "\x1b[0;1;33;40m"},
    {"RED", 0x04, "\x1b[0;31;40m"},
    {"BRIGHT YELLOW", 0x0E, "\x1b[0;1;33;40m"},
    {"bright yellow bright red", 0x4E, "\x1b[0;1;33;41m"},
    {"bright read", 0x0F, "\x1b[0;1;37;40m"},  // "read" is no colour: bright white
    {"flashing green blue", 0x92, "\x1b[0;5;32;44m"},
    {"Flashing Bright Cyan Magenta", 0xDB, "\x1b[0;1;5;36;45m"},
    {"white on red", 0x47, "\x1b[0;37;41m"},    // "on" is ignored
    {"blue green red", 0x21, "\x1b[0;34;42m"},  // a third colour is ignored
    {"", 0x07, "\x1b[0;37;40m"},
    {"purple", 0x07, "\x1b[0;37;40m"},
    {"  bright\tgreen  ", 0x0A, "\x1b[0;1;32;40m"},
};

// The attribute counts blue as 1 and red as 4, while ANSI has them the other way round, so 0x01
// pairs with 34 and 0x04 with 31. In "bright yellow bright red" the first colour gives foreground
// 6 plus 8 for bright, and the second gives background 4, hence 0x4E.
TEST(ColourDescriptionTest, NamesAndModifiersGiveAttributeAndAnsiBytes) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.words);
    uint8_t attribute = ParseColourDescription(c.words);
    EXPECT_EQ(attribute, c.attribute);
    EXPECT_EQ(ColourSequence(Emulation::kAnsi, attribute), c.ansi);
  }
}

TEST(ColourDescriptionTest, AvatarCodesCarryTheAttributeAndBlink) {
  EXPECT_EQ(ColourSequence(Emulation::kAvatar, 0x4E), std::string("\x16\x01\x4E"));
  // Blink is bit 7 and travels as its own code: 0x92 is sent as attribute 0x12 followed by
  // \x16\x02.
  EXPECT_EQ(ColourSequence(Emulation::kAvatar, 0x92), std::string("\x16\x01\x12\x16\x02"));
  EXPECT_EQ(ColourSequence(Emulation::kAscii, 0x4E), "");
}

TEST(DoorTextTest, DescriptionsBecomeTerminalCodesOrNothing) {
  std::string text = "\n\r `bright red` NOT ENOUGH CREDIT`white`!";
  uint8_t attribute = 0;
  EXPECT_EQ(EncodeDoorText(text, {Emulation::kAnsi, false}, &attribute),
            "\n\r \x1b[0;1;31;40m NOT ENOUGH CREDIT\x1b[0;37;40m!");
  // The attribute is left at the last description met, here `white`.
  EXPECT_EQ(attribute, 0x07);

  std::string ascii = EncodeDoorText(text, {Emulation::kAscii, false}, &attribute);
  // The description vanishes but the spaces on both sides of it stay, hence two in a row.
  EXPECT_EQ(ascii, "\n\r  NOT ENOUGH CREDIT!");
  EXPECT_EQ(ascii.find('\x1b'), std::string::npos);

  EXPECT_EQ(EncodeDoorText("`bright yellow bright red` E `cyan`", {Emulation::kAvatar, false},
                           &attribute),
            std::string("\x16\x01\x4E E \x16\x01\x03"));
}

TEST(DoorTextTest, UnclosedBackquoteIsShownAndCp437StaysUnlessUtf8) {
  uint8_t attribute = 0;
  EXPECT_EQ(EncodeDoorText("it`s fine", {Emulation::kAnsi, false}, &attribute), "it`s fine");
  std::string box = "\xC9\xCD\xBB \xFE\n\r";
  EXPECT_EQ(EncodeDoorText(box, {Emulation::kAnsi, false}, &attribute), box);
  // The second option turns CP437 bytes into UTF-8, while the line feed and carriage return pass
  // through.
  EXPECT_EQ(EncodeDoorText(box, {Emulation::kAnsi, true}, &attribute),
            "\u2554\u2550\u2557 \u25A0\n\r");
}

TEST(DisplayFileTest, StopsAtEofMarkAddsMissingCrAndKeepsAvatarParameters) {
  // The bare LF gains a CR, the existing CR LF is not doubled, and everything from 0x1A on is
  // dropped.
  EXPECT_EQ(EncodeDisplayFile("one\ntwo\r\nthree\x1aSAUCE00", false, false), "one\r\ntwo\r\nthree");
  std::string avatar = "\x16\x01\xB1\xB1\x19\xDB\x05";
  EXPECT_EQ(EncodeDisplayFile(avatar, true, false), avatar);
  // The first 0xB1 is an attribute parameter and must stay a raw byte; the second is a character
  // and is translated. In the repeat code \x19 the character 0xDB is translated but its count 5 is
  // not.
  EXPECT_EQ(EncodeDisplayFile(avatar, true, true), "\x16\x01\xB1\u2592\x19\u2588\x05");
}

TEST(ConsoleTextTest, PlainConsoleDropsColoursAndCarriageReturns) {
  EXPECT_EQ(PlainConsoleText("\n\r \xFE `bright white`Send Message\n\r", false),
            "\n \xFE Send Message\n");
}

}  // namespace
}  // namespace veldc::kit
