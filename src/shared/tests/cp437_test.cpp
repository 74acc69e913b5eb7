/*
 * Checks the conversion between CP437 and Unicode both ways, with UTF-8 decoded one byte at a
 * time.
 */
#include "shared/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace veldc::shared {
namespace {

TEST(Cp437Test, UpperHalfBecomesUtf8) {
  struct Case {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"plain ASCII\r\n\b", "plain ASCII\r\n\b"},
      {"\x80", "\u00C7"},
      {"\x9E", "\u20A7"},
      {"\xB0\xBA\xC9\xCD\xBB", "\u2591\u2551\u2554\u2550\u2557"},
      {"\xE1", "\u00DF"},
      {"\xFE", "\u25A0"},
      {"\xFF", "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8);
}

TEST(Cp437Test, Utf8RoundTripAndBrokenSequences) {
  Utf8ToCp437 decoder;
  // 0xC3 opens a two-byte sequence that "(" cannot continue: the opener is dropped and "(" still
  // comes out. The four bytes of the emoji give a single "?".
  std::string in = "\u2554A\u00e9\U0001F600\xC3(";
  std::string out;
  for (char ch : in) {
    uint8_t b = 0;
    if (decoder.Feed(static_cast<uint8_t>(ch), &b)) out.push_back(static_cast<char>(b));
  }
  // Box corner, A, e acute (0x82), an emoji CP437 lacks, and a cut-short sequence dropped.
  EXPECT_EQ(out, std::string("\xC9"
                             "A"
                             "\x82"
                             "?("));
  // The way back works only if no two upper bytes share a code point.
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
}

}  // namespace
}  // namespace veldc::shared
