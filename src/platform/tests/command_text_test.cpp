/*
 * Checks command lines meant for pasting by taking them apart again. CmdCommands undoes what
 * cmd.exe does to a line, SetAssignment reads the set commands it yields, and RuntimeWords splits
 * the program's command into arguments, so a hostile word passes only if it comes out of both
 * stages unchanged. Lines that cmd.exe cannot carry, and the POSIX form, are compared with fixed
 * text instead.
 */
#include "platform/command_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veldc::platform {
namespace {

// What cmd.exe leaves of a line: the commands between its live "&&", carets taken away.
// Nothing when a character is cmd's own outside its quotes, or a variable could expand.
std::optional<std::vector<std::string>> CmdCommands(const std::string& line) {
  std::vector<std::string> commands(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '%' || c == '!' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    // The quote stays in the text because RuntimeWords needs it later; here it only switches cmd's
    // special characters off and on.
    if (c == '"') quoted = !quoted;
    // The character after a live caret is taken literally, so an escaped quote does not change the
    // quoted state.
    if (!quoted && c == '^') {
      if (++i == line.size()) return std::nullopt;  // would join the next line
      commands.back() += line[i];
      continue;
    }
    // The step of 3 and the loop's own increment pass all four characters, so the commands carry
    // no blanks from the separator. A lone & falls through to the check below and rejects the
    // line.
    if (!quoted && line.compare(i, 4, " && ") == 0) {
      commands.emplace_back();
      i += 3;
      continue;
    }
    if (!quoted && std::string_view("&|<>()").find(c) != std::string_view::npos)
      return std::nullopt;
    commands.back() += c;
  }
  if (quoted) return std::nullopt;
  return commands;
}

// The words the C runtime makes of a command line (argv[0] by its simpler rule).
std::vector<std::string> RuntimeWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  auto blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  std::string first;
  // Backslashes are plain characters in the program name and quotes only group, so a quoted path
  // with blanks stays one word.
  for (bool quoted = false; i < line.size() && (quoted || line[i] != ' '); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else
      first += line[i];
  }
  words.push_back(first);
  for (blanks(); i < line.size(); blanks()) {
    std::string word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // A run of backslashes is special only before a quote: each pair gives one, and an odd one
      // left over makes the quote literal. Three backslashes and a quote thus give one backslash
      // and a quote.
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes a doubled quote stands for one quote and the quoted part goes on; the
          // extra step skips the second.
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(backslashes, '\\');
        // The run may have stopped at the end of the line or at an unquoted blank, which ends the
        // word and must not be added to it.
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) word += line[i++];
      }
    }
    // Added even when empty, so a bare pair of quotes counts as an argument.
    words.push_back(word);
  }
  return words;
}

// What set keeps of "NAME=value" in quotes: from its first quote to its last.
std::string SetAssignment(const std::string& command) {
  EXPECT_EQ(command.rfind("set \"", 0), 0u) << command;
  const size_t last = command.rfind('"');
  // Skips the five characters up to and including the first quote: for set "A=b" the last quote is
  // at 8, which leaves the three characters A=b.
  return command.substr(5, last - 5);
}

// The blank and the parentheses both need quotes to get past cmd.exe.
const char* const kProgram = "C:\\Program Files (x86)\\BBS\\vdcimprt.exe";

TEST(CmdCommandLineTest, HostileWordsReachTheProgramAsTheyAreAndRunNothingElse) {
  const std::vector<std::string> words = {
      "plain",
      "-TBob_&_calc",
      "a | b",
      "<in >out",
      "^caret^",
      "say \"hi\" & exit",
      "\"",
      "\"\"",
      "\\\"",
      "trailing\\",
      "two\\\\",
      "C:\\MSG\\",
      "\"quoted & trailing\\\\\"",
      "blank and (parens)",
      "",
      "-S\x8E\x99\x9A \xE1 CP437",
      "a\"b\"c|d",
  };
  // Each word is tried as a variable's value and as an argument on the same line, since the two
  // are read back by different rules. Three set commands and the program make the four commands
  // expected.
  for (const std::string& word : words) {
    const CommandEnvironment environment = {{"VELDC_USER_NAME", word},
                                            {"VELDC_TO_SYSOP", std::nullopt},
                                            {"VELDC_DRIVE_C", "C:\\My BBS\\"}};
    const std::string line = CmdCommandLine(environment, {kProgram, word, "-AJC:\\J"});
    const auto commands = CmdCommands(line);
    ASSERT_TRUE(commands.has_value()) << line;
    ASSERT_EQ(commands->size(), 4u) << line;
    EXPECT_EQ(SetAssignment((*commands)[0]), "VELDC_USER_NAME=" + word) << line;
    EXPECT_EQ(SetAssignment((*commands)[1]), "VELDC_TO_SYSOP=") << line;  // removes it
    EXPECT_EQ(SetAssignment((*commands)[2]), "VELDC_DRIVE_C=C:\\My BBS\\") << line;
    EXPECT_EQ(RuntimeWords((*commands)[3]), (std::vector<std::string>{kProgram, word, "-AJC:\\J"}))
        << line;
  }
  EXPECT_EQ(CmdCommandLine({}, {"C:\\BBS\\vdcimprt.exe", "-TJohn_Q_Sysop", "-SAccess Upgraded"}),
            "\"C:\\BBS\\vdcimprt.exe\" -TJohn_Q_Sysop \"-SAccess Upgraded\"");
}

// Each case holds something cmd.exe would alter, and the expected line starts with rem so that
// pasting it runs nothing. Control characters appear as hex codes: a carriage return and line feed
// become <0D><0A>.
TEST(CmdCommandLineTest, WordsCmdWouldChangeAreListedToBeTypedByHand) {
  struct Case {
    CommandEnvironment environment;
    std::vector<std::string> argv;
    const char* line;
  } cases[] = {
      {{},
       {"C:\\vdcimprt.exe", "-T%PATH%"},
       "rem Type this by hand, cmd.exe would change the \"%\": run [C:\\vdcimprt.exe] "
       "[-T%PATH%]"},
      {{{"VELDC_USER_NAME", "Wow!"}},
       {"prog.exe", "a & b"},
       "rem Type this by hand, cmd.exe would change the \"!\": set [VELDC_USER_NAME=Wow!], run "
       "[prog.exe] [a & b]"},
      {{},
       {"prog.exe", "one\r\n& calc", "tab\there"},
       "rem Type this by hand, cmd.exe would change a control character: run [prog.exe] "
       "[one<0D><0A>& calc] [tab<09>here]"},
      {{{"BAD NAME", "x"}},
       {"prog.exe"},
       "rem Type this by hand, cmd.exe would change the variable name [BAD NAME]: set "
       "[BAD NAME=x], run [prog.exe]"},
  };
  for (const Case& c : cases) EXPECT_EQ(CmdCommandLine(c.environment, c.argv), c.line);
}

// The apostrophe closes the quotes, follows as an escaped one and opens them again. A variable
// without a value leaves no trace on the line, and an empty argument still appears as a pair of
// quotes.
TEST(PosixCommandLineTest, QuotesOnlyWhatAShellWouldRead) {
  EXPECT_EQ(PosixCommandLine({{"VELDC_USER_NAME", "Jane O'Neil"},
                              {"VELDC_TO_SYSOP", std::nullopt},
                              {"VELDC_NODE", "3"}},
                             {"/usr/bin/vdcimprt", "-T%x%", "a b", ""}),
            "VELDC_USER_NAME='Jane O'\\''Neil' VELDC_NODE=3 /usr/bin/vdcimprt -T%x% 'a b' ''");
}

}  // namespace
}  // namespace veldc::platform
