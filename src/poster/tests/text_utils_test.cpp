/*
 * Checks the text helpers for case, padding, stripping, path separators, numbers, words and fixed
 * byte arrays. Larger sets of cases are tables of inputs and expected results, and a mismatch
 * there also prints the input. Helpers that come in two forms are run on the same rows, so that
 * the forms cannot drift apart.
 */
#include "poster/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace veldc::poster {
namespace {

// Any non-letter restarts a word, hence O'Neil, while "mcDONALD" has no break and becomes
// "Mcdonald". The literals with hex escapes are split because a following b or e would be read as
// another hex digit.
TEST(ProperCaseTest, CapitalisesEveryWordStart) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"JOHN o'neil", "John O'Neil"},
      {"john_smith", "John_Smith"},  // underscores still separate words
      {"", ""},
      {"mARY-ann mcDONALD", "Mary-Ann Mcdonald"},
      {"4you 2day", "4You 2Day"},  // digits mark a word start
      {"\x81"
       "ber caf\x82",
       "\x81"
       "Ber Caf\x82"},  // bytes above 127 are not letters
      {"  sysop", "  Sysop"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProperCase(c.in), c.out) << c.in;
}

TEST(PaddingTest, PadLeftAndPadRightCutOrFill) {
  EXPECT_EQ(PadLeft("7", '0', 3), "007");
  // Too long a text loses its end here as well, not its front.
  EXPECT_EQ(PadLeft("1234", '0', 3), "123");
  EXPECT_EQ(PadLeft("123", '0', 3), "123");
  EXPECT_EQ(PadLeft("", ' ', 2), "  ");
  EXPECT_EQ(PadRight("ab", '.', 4), "ab..");
  EXPECT_EQ(PadRight("abcdef", '.', 4), "abcd");
}

TEST(StripTest, RemovesRunsOfOneCharacter) {
  EXPECT_EQ(StripLeading("  a b  ", ' '), "a b  ");
  EXPECT_EQ(StripTrailing("  a b  ", ' '), "  a b");
  EXPECT_EQ(TrimBoth("  a b  ", ' '), "a b");
  EXPECT_EQ(TrimBoth("xxxx", 'x'), "");
  EXPECT_EQ(TrimBoth("", 'x'), "");
}

TEST(CaseTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCase("abc XYZ 09 \x84"), "ABC XYZ 09 \x84");
  EXPECT_EQ(LowerChar('Q'), 'q');
  EXPECT_EQ(LowerChar('q'), 'q');
  // '[' directly follows 'Z' in ASCII, so it tests the upper bound of the range.
  EXPECT_EQ(LowerChar('['), '[');
  EXPECT_EQ(LowerChar('\x8E'), '\x8E');
}

TEST(AddBackslashTest, AppendsOneSeparatorOnlyWhenNeeded) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"C:\\RA\\MSG", "C:\\RA\\MSG/"},
      {"C:\\RA\\MSG\\", "C:\\RA\\MSG\\"},
      {"/srv/msg/", "/srv/msg/"},
      {"msg", "msg/"},
  };
  for (const Case& c : cases) {
    std::string inPlace = c.in;
    AddBackslash(inPlace);
    EXPECT_EQ(inPlace, c.out) << c.in;
    EXPECT_EQ(WithBackslash(c.in), c.out) << c.in;
  }
}

TEST(ParseNumberTest, ReadsSignedDecimalOrGivesZero) {
  struct Case {
    const char* text;
    bool isNumber;
    int32_t value;
  } cases[] = {
      {"42", true, 42},         {"  -17  ", true, -17},
      {"+5", true, 5},          {"", false, 0},
      {"  ", false, 0},         {"12a", false, 0},
      {"1 2", false, 0},        {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
      {"005", true, 5},         {"-", false, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that a failed parse writes 0 instead of leaving the variable alone.
    int32_t n = -1;
    EXPECT_EQ(TryParseNumber(c.text, &n), c.isNumber) << '"' << c.text << '"';
    EXPECT_EQ(n, c.value) << '"' << c.text << '"';
    EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(NumberText(-305), "-305");
}

// A ';' is kept only when it touches the word: "a;b" gives ";b", but "a; b" gives "b".
TEST(WordAtTest, SplitsAtBlanksTabsAndSemicolons) {
  struct Case {
    const char* text;
    int index;
    const char* word;
  } cases[] = {
      {"one two\tthree", 1, "one"},
      {"one two\tthree", 3, "three"},
      {"one two", 3, ""},
      {"  lead  trail  ", 1, "lead"},
      {"  lead  trail  ", 2, "trail"},
      {"a;b", 2, ";b"},
      {"a ;b", 2, ";b"},
      {"a; b", 2, "b"},
      {";x", 1, ";x"},
      {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WordAt(c.text, c.index), c.word) << c.text << " #" << c.index;
}

TEST(CharsTest, ConvertsBetweenTextAndNulTerminatedBytes) {
  const uint8_t bytes[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(CharsToString(bytes, 4), "ab");
  EXPECT_EQ(CharsToString(bytes, 1), "a");

  uint8_t slot[6];
  // The filler shows which bytes are written: length 4 stores "hel" and a NUL, and the last two
  // stay 'z'.
  std::memset(slot, 'z', sizeof slot);
  StringToChars("hello world", 4, slot);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(slot), 6), std::string("hel\0zz", 6));
  // An empty text writes just the NUL, so the 'e' of "hel" survives in the next byte.
  StringToChars("", 6, slot);
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(slot[1], 'e');  // the rest stays as it was
}

}  // namespace
}  // namespace veldc::poster
