// A message another program stored with escape sequences in it, shown by vdcread on a
// terminal: none of them reaches the terminal, which they would steer (a new window
// title, a cleared screen, hidden text). --raw hands the stored bytes to a pipe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister_bases.h"

namespace veldc::lister {
namespace {

using namespace testbases;

// Sequences that set a window title, clear the screen and hide text stand in each header field as
// well as in the text, since each is printed on its own. The tab is the one control character here
// that the terminal view must keep.
const Message kHostile = {"Eve\x1b]0;owned\a",
                          "Bob\x1b[8m",
                          "\x1b[2JWipe",
                          {"Look \x1b]0;title\a here", "\x1b[2J\x1b[8mhidden", "a tab\tstays"}};

// Saves kHostile as the only message of a Hudson base, so its number is 1. The steps are written
// out because Post writes no control line. The area is closed before the caller starts vdcread on
// the files.
std::string MakeHostileBase(const std::string& dir) {
  const std::string areaText = MakeBase(kHudson, dir, {});
  poster::AreaRef area;
  EXPECT_TRUE(poster::OpenArea(areaText, area));
  // ASSERT macros cannot be used in a function that returns a value, so a failed open returns here
  // before area is used, and the caller's HasFailure check ends the test.
  if (!area) return areaText;
  area->BeginMessage();
  area->WriteKludge("\x01MSGID: 2:250/10 1234abcd");
  for (const std::string& line : kHostile.lines) area->WriteLine(line);
  area->SetFrom(kHostile.from);
  area->SetTo(kHostile.to);
  area->SetSubject(kHostile.subject);
  area->SetDate("06-01-95");
  area->SetTime("12:34");
  EXPECT_EQ(area->Save(), 0);
  poster::CloseArea(area);
  return areaText;
}

// A word for sh -c.
std::string Quoted(const std::string& word) {
  // Holds only for words without a single quote, which would end the quoting early.
  return "'" + word + "'";
}

TEST(ListerTerminalTest, NoEscapeSequenceOfAMessageReachesTheTerminal) {
  if (!testing::Exists("/usr/bin/script")) GTEST_SKIP() << "script (util-linux) is not installed";
  testing::TempDir dir;
  const std::string areaText = MakeHostileBase(dir.str());
  ASSERT_FALSE(HasFailure());
  // The list, one message by its number, and every message in full.
  for (const std::string& what : {std::string(), std::string(" 1"), std::string(" --all")}) {
    // script gives the program a terminal of its own and copies what it shows.
    testing::ProcessResult r = testing::RunProcess(
        {"script", "-qec",
         Quoted(testing::BinPath("vdcread")) + " " + Quoted("-A" + areaText) + what, "/dev/null"},
        "");
    // With -e script exits with the status of the program it ran, so this is vdcread's own result.
    ASSERT_EQ(r.exitStatus, 0) << what << ": " << r.output << r.errors;
    // Tab, CR and LF are left out of the search because the output rightly holds them.
    EXPECT_EQ(r.output.find_first_of("\x1b\a\x01"), std::string::npos) << what << ":\n" << r.output;
    // The absence of control bytes would also hold for empty output, so the cleaned text must be
    // found too. Each control byte becomes one "?", which keeps the columns: "Eve?]0;owned?" is 13
    // wide and gets 2 blanks of padding and 1 between columns. The \x01 of the control line shows
    // as "^A", and the terminal turns each "\n" into "\r\n".
    const std::vector<std::string> shown =
        what.empty() ? std::vector<std::string>{"Eve?]0;owned?   Bob?[8m         ?[2JWipe"}
                     : std::vector<std::string>{"From:    Eve?]0;owned?\r\n",
                                                "To:      Bob?[8m\r\n",
                                                "Subject: ?[2JWipe\r\n",
                                                "^AMSGID: 2:250/10 1234abcd\r\n",
                                                "Look ?]0;title? here\r\n",
                                                "?[2J?[8mhidden\r\n",
                                                "a tab\tstays\r\n"};
    for (const std::string& line : shown)
      EXPECT_NE(r.output.find(line), std::string::npos) << what << ": " << line << " in\n"
                                                        << r.output;
  }
}

TEST(ListerTerminalTest, RawGivesTheStoredBytes) {
  testing::TempDir dir;
  const std::string areaText = MakeHostileBase(dir.str());
  ASSERT_FALSE(HasFailure());
  // Run without script, so the output is no terminal and the lines end in a plain "\n".
  testing::ProcessResult r =
      testing::RunProcess({testing::BinPath("vdcread"), "-A" + areaText, "--raw", "1"}, "");
  ASSERT_EQ(r.exitStatus, 0) << r.errors;
  for (const std::string& line :
       {"From:    " + kHostile.from + "\n", "To:      " + kHostile.to + "\n",
        "Subject: " + kHostile.subject + "\n", std::string("\x01MSGID: 2:250/10 1234abcd\n"),
        kHostile.lines[0] + "\n", kHostile.lines[1] + "\n", kHostile.lines[2] + "\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << ::testing::PrintToString(line) << " in\n"
                                                      << r.output;
}

}  // namespace
}  // namespace veldc::lister
