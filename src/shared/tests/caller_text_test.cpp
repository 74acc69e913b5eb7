#include "shared/caller_text.h"

#include <gtest/gtest.h>

#include "shared/caller_name.h"

namespace veldc::shared {
namespace {

TEST(CallerTextTest, ControlCharactersAreLeftOutAndCodePageLettersStay) {
  const std::string raw =
      std::string("Eve\r\x01INJ: 1\n%T\x1b[2J\x07\x7f") + '\0' + "\x80\x9a\xe1\xff";
  EXPECT_EQ(WithoutControlCharacters(raw), "EveINJ: 1%T[2J\x80\x9a\xe1\xff");
  EXPECT_EQ(WithoutControlCharacters(" ~ plain text "), " ~ plain text ");
}

TEST(CallerTextTest, ControlCharactersShownAsAMarkExceptTheKeptOnes) {
  const std::string raw = "a\x1b]0;x\x07\r\n\tb\x7f";
  EXPECT_EQ(ControlCharactersShownAs(raw, '?'), "a?]0;x????b?");
  EXPECT_EQ(ControlCharactersShownAs(raw, '?', "\r\n\t"), "a?]0;x?\r\n\tb?");
}

TEST(CallerTextTest, TheBoundariesOfTheControlRange) {
  EXPECT_TRUE(IsControlCharacter('\0'));
  EXPECT_TRUE(IsControlCharacter('\x1f'));
  EXPECT_FALSE(IsControlCharacter(' '));
  EXPECT_FALSE(IsControlCharacter('~'));
  EXPECT_TRUE(IsControlCharacter('\x7f'));
  EXPECT_FALSE(IsControlCharacter('\x80'));
}

// The name's one form: up to a NUL, cut to the slot, then its control characters left
// out, so that a record stored with them (cut to the slot) gives the same form.
TEST(CallerNameTest, TheOneFormOfANameHasNoControlCharacters) {
  using namespace std::string_literals;
  const std::string long35 = "\x01" + std::string(40, 'x');
  struct Case {
    std::string raw;
    std::string name;
  } cases[] = {
      {"Eve\r\x01INJ: 1\r\n%TVictim"s, "EveINJ: 1%TVictim"},
      {"Eve\x1b]0;x\a Smit\x7f"s, "Eve]0;x Smit"},
      {"Eve\0\r\nMallory"s, "Eve"},
      {"J\x81rgen \xc7"s, "J\x81rgen \xc7"},
      {long35, std::string(34, 'x')},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CallerName(k.raw), k.name);
    EXPECT_TRUE(IsStoredFormOf(k.raw.substr(0, kCallerNameLength), k.name));
  }
  EXPECT_FALSE(IsStoredFormOf("Eve", "Eve Smit"));
}

}  // namespace
}  // namespace veldc::shared
