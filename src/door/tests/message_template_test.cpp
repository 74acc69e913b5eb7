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
  c.CallerFlags = {0x81, 0x00, 0xFF, 0x02};
  c.NetmailCredit = 70000;
  c.CallerGroup = -3;
  return c;
}

struct ExpandCase {
  const char* name;
  std::string templateBytes;
  std::string text;
};

class ExpandTemplateTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTemplateTest, GivesTheMessageText) {
  EXPECT_EQ(ExpandTemplate(GetParam().templateBytes, Caller()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ExpandTemplateTest,
    ::testing::Values(
        ExpandCase{"NewLevel", "Level now: \x06O\r\n", "Level now: 30\r\n"},
        ExpandCase{"TextValues",
                   "\x06"
                   "3|\x06"
                   "4|\x06"
                   "5|\x06"
                   "6|\x06"
                   "A|\x06"
                   "B|\x06"
                   "D|\x06"
                   "E",
                   "Janey|01-02-95|03-04-70|06-15-27|Jane Sample|Harbourtown|555-0100|555-0199"},
        ExpandCase{"Flags", "\x06H \x06I \x06J \x06K", "X------X -------- XXXXXXXX -X------"},
        // The whole credit, beyond 16 bits; the group is signed.
        ExpandCase{"Numbers", "\x06L/\x06O/\x06P", "70000/30/-3"},
        ExpandCase{"UnknownCode", "a\x06Zb\x06o", "a\x06Zb\x06o"},
        ExpandCase{"CodeAtTheEnd", "end\x06", "end\x06"},
        ExpandCase{"FFEndsTheCopy", "kept\xFFlost \x06O", "kept"},
        ExpandCase{"FFAfterTheCodeByte", "kept\x06\xFFlost", "kept\x06"},
        ExpandCase{"LineEndsBecomeCrLf", "one\ntwo\r\nthree\rfour", "one\r\ntwo\r\nthree\rfour"},
        ExpandCase{"SettingLinesPassUnchanged", "%TSomeone\r\n%SNews\r\n",
                   "%TSomeone\r\n%SNews\r\n"},
        ExpandCase{"ASettingLineMayTakeAValue",
                   "%T\x06"
                   "A\r\n",
                   "%TJane Sample\r\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// A caller's own data must not turn into lines the poster obeys.
TEST(ExpandTemplateGuardTest, ACallersValueSetsNoMessageField) {
  kit::KitControl c = Caller();
  c.CallerLocation = "%TAll";
  EXPECT_EQ(ExpandTemplate("\x06"
                           "B\r\nFrom \x06"
                           "B",
                           c),
            " %TAll\r\nFrom %TAll");
  c.CallerHandle =
      "x\r%FSysop\x01"
      "FLAGS";
  EXPECT_EQ(ExpandTemplate("\x06"
                           "3",
                           c),
            "x %FSysop FLAGS");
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
