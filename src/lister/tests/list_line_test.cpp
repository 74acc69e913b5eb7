// The list line on its own: what no base the poster writes can hold, but others may.

#include "lister/list_line.h"

#include <gtest/gtest.h>

#include <string>

namespace veldc::lister {
namespace {

// Each row gives the fields of one line and the exact line expected, and is checked twice: as
// ListLine returns it, and as AppendListLine adds it to a growing buffer. The columns are 5 for
// the number, 8 date, 5 time, 15 for each name, 20 subject and 5 flags, 79 with the six blanks
// between them. Number and flags are never cut. What they need beyond their columns comes off the
// subject: 11 characters of number and 13 of flags are 6 and 8 too many, which leaves 20 - 14 = 6,
// "Refund".
TEST(ListLineTest, EveryLineFitsAndKeepsItsNumberAndFlags) {
  const std::string name40 = "Alexandra Catherine Wilhelmina Ostrander";
  const std::string subject = "Refund of the remaining balance requested";
  struct Case {
    const char* what;
    ListFields fields;
    std::string line;
  } cases[] = {
      {"short fields, padded to their columns",
       {7, "06-01-95", "12:34", "Sysop", "All", "Hello", "PL"},
       "    7 06-01-95 12:34 Sysop           All             Hello                PL"},
      {"long names and subject are cut",
       {12, "06-01-95", "12:34", name40, name40, subject, "PLE"},
       "   12 06-01-95 12:34 Alexandra Cathe Alexandra Cathe Refund of the remain PLE"},
      {"a wide number takes its room from the subject",
       {2147483647, "06-01-95", "12:34", name40, name40, subject, "PL"},
       "2147483647 06-01-95 12:34 Alexandra Cathe Alexandra Cathe Refund of the r PL"},
      {"every flag set takes its room from the subject",
       {1, "06-01-95", "12:34", name40, name40, subject, "PLRCKSAFQUTED"},
       "    1 06-01-95 12:34 Alexandra Cathe Alexandra Cathe Refund of th PLRCKSAFQUTED"},
      {"both at once",
       {-2147483647 - 1, "06-01-95", "12:34", name40, name40, subject, "PLRCKSAFQUTED"},
       "-2147483648 06-01-95 12:34 Alexandra Cathe Alexandra Cathe Refund PLRCKSAFQUTED"},
      {"control characters keep their one column",
       {3, "06-01-95", "12:34", "Tab\there", "Esc\x1b[2J", "Bell\a\r\n\x7F", ""},
       "    3 06-01-95 12:34 Tab?here        Esc?[2J         Bell????"},
      {"CP437 bytes are kept; control characters anywhere in a long field are not",
       {5, "06-01-95", "12:34", "\xb0\xb1\xb2\xdb\xdb\xdb\xb2\xb1\x1f\x80\xff", "Eight\x7fok12345",
        "Sixteen bytes ok\x1b[0m and some", "P"},
       "    5 06-01-95 12:34 \xb0\xb1\xb2\xdb\xdb\xdb\xb2\xb1?\x80\xff     Eight?ok12345   "
       "Sixteen bytes ok?[0m P"},
      {"a date and time longer than their columns are cut",
       {4, "06-01-1995", "12:34:56", "A", "B", "C", "L"},
       "    4 06-01-19 12:34 A               B               C                    L"},
  };
  // Appended one after another to one buffer, as the list is built, each line is the
  // same, and trimming one line's blanks never reaches into the line before.
  std::string list = "before   ";
  // Starts with the same trailing blanks as the list, so a trim that ran too far back would show
  // as a difference.
  std::string expected = list;
  for (const Case& c : cases) {
    const std::string line = ListLine(c.fields);
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_LE(line.size(), kListLineWidth) << c.what;
    AppendListLine(c.fields, &list);
    // Adds the row's literal text, not what ListLine returned, so a mistake shared by both
    // functions still shows. Neither function adds a line end.
    expected += c.line;
  }
  EXPECT_EQ(list, expected);
  EXPECT_EQ(ListHeading(),
            "  Msg Date     Time  From            To              Subject              Flags");
}

}  // namespace
}  // namespace veldc::lister
