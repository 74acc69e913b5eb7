/*
 * Checks how caller data is put into message templates and into the built-in texts used without
 * one. A table of cases runs each template through the expansion against one fixed caller, with T
 * turning the readable "^F" into the real code byte on both sides. Separate tests cover
 * hostile-looking caller values, which must not become setting lines, and the full wording of the
 * built-in texts.
 */
#include "door/message_template.h"

#include <gtest/gtest.h>

namespace veldc::door {
namespace {

kit::KitControl Caller() {
  kit::KitControl c;
  c.CallerName = "Jane Sample";
  c.CallerLocation = "Harbourtown";
  c.CallerHandle = "Janey";
  c.DataPhone = "555-0100";
  c.VoicePhone = "555-0199";
  c.FirstCallDate = "01-02-95";
  c.BirthDate = "03-04-70";
  c.SubscriptionDate = "06-15-27";
  c.SecurityLevel = 30;
  // Flags print lowest bit first: 0x02 has only bit 1 set and gives "-X------".
  c.CallerFlags = {0x81, 0x00, 0xFF, 0x02};
  c.NetmailCredit = 70000;
  c.CallerGroup = 40000;  // above the signed range
  return c;
}

// Templates in the tables write Ctrl-F as "^F".
std::string T(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    // Writing "^F" avoids a C++ trap: in "\x06A" the A would be read as part of the hex number. A
    // lone "^" is copied as it is.
    if (text.substr(at, 2) == "^F") {
      out += kTemplateCode;
      ++at;
    } else {
      out += text[at];
    }
  }
  return out;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct ExpandCase {
  const char* name;
  std::string templateText;  // "^F" for Ctrl-F
  std::string text;          // also "^F" for Ctrl-F
};

class ExpandTemplateTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTemplateTest, GivesTheMessageText) {
  EXPECT_EQ(ExpandTemplate(T(GetParam().templateText), Caller()), T(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ExpandTemplateTest,
    ::testing::Values(
        ExpandCase{"NewLevel", "Level now: ^FO\r\n", "Level now: 30\r\n"},
        ExpandCase{"TextValues", "^F3|^F4|^F5|^F6|^FA|^FB|^FD|^FE",
                   "Janey|01-02-95|03-04-70|06-15-27|Jane Sample|Harbourtown|555-0100|555-0199"},
        ExpandCase{"Flags", "^FH ^FI ^FJ ^FK", "X------X -------- XXXXXXXX -X------"},
        // The whole credit, beyond 16 bits; the group is signed.
        ExpandCase{"Numbers", "^FL/^FO/^FP", "70000/30/40000"},
        ExpandCase{"UnknownCode", "a^FZb^Fo", "a^FZb^Fo"},
        ExpandCase{"CodeAtTheEnd", "end^F", "end^F"},
        ExpandCase{"FFEndsTheCopy", "kept\xFFlost ^FO", "kept"},
        ExpandCase{"FFAfterTheCodeByte", "kept^F\xFFlost", "kept^F"},
        ExpandCase{"LineEndsBecomeCrLf", "one\ntwo\r\nthree\rfour", "one\r\ntwo\r\nthree\rfour"},
        ExpandCase{"SettingLinesPassUnchanged", "%TSomeone\r\n%SNews\r\n",
                   "%TSomeone\r\n%SNews\r\n"},
        ExpandCase{"ASettingLineMayTakeAValue", "%T^FA\r\n", "%TJane Sample\r\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// A caller's own data must not turn into lines the poster obeys.
TEST(ExpandTemplateGuardTest, ACallersValueSetsNoMessageField) {
  kit::KitControl c = Caller();
  c.CallerLocation = "%TAll";
  // A value starting with % gets a space in front at the start of a line only; in mid-line it
  // stays as it is.
  EXPECT_EQ(ExpandTemplate(T("^FB\r\nFrom ^FB"), c), " %TAll\r\nFrom %TAll");
  // The carriage return and the 0x01 are dropped, so the % cannot reach a line start. The literal
  // is split because the F of FLAGS would otherwise join the hex number.
  c.CallerHandle = std::string("x\r%FSysop\x01") + "FLAGS";
  EXPECT_EQ(ExpandTemplate(T("^F3"), c), "x%FSysopFLAGS");
  // ESC, BEL and 0x7F are dropped, while bytes from 0x80 up are kept.
  c.CallerHandle = "\x1b]0;title\a\x7f\x80\xe1";
  EXPECT_EQ(ExpandTemplate(T("^F3"), c), "]0;title\x80\xe1");
}

TEST(BuiltInTextTest, NamesTheNewAccess) {
  const kit::KitControl c = Caller();
  const std::string tail =
      "\r\n            Flags A :X------X\r\n            Flags B :--------"
      "\r\n            Flags C :XXXXXXXX\r\n            Flags D :-X------"
      "\r\n\r\n     NetMail Credits: 70000\r\n\r\n This Access Expires: 06-15-27";
  EXPECT_EQ(BuiltInSysopText(c),
            "\r\n User Jane Sample now has following access privilages\r\n"
            "\r\n      Security Level: 30\r\n" +
                tail);
  EXPECT_EQ(BuiltInCallerText(c),
            "\r\n Jane Sample: \r\n\r\n You now has following access privilages\r\n"
            "\r\n\r\n      Security Level: 30\r\n" +
                tail);
}

}  // namespace
}  // namespace veldc::door
