#include "shared/caller_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace veldc::shared
