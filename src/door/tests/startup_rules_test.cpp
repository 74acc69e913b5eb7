/*
 * Checks the decisions the door makes at startup that need no caller and no files: reading the
 * switches, choosing the door directory, building the log name and picking the personality. The
 * functions are called with plain values and their results compared, mostly from tables, so a new
 * rule usually means a new row. The expected values also fix the precedence between sources and
 * the cutting of overlong arguments.
 */
#include <gtest/gtest.h>

#include "door/command_line.h"
#include "door/door_directory.h"
#include "door/log_name.h"
#include "door/personality.h"

namespace veldc::door {
namespace {

// An empty optional means that the switch was not given. The field unknown has a default so that
// rows without an unknown switch can leave it out.
struct CommandLineCase {
  std::vector<std::string> args;
  bool local;
  std::optional<std::string> dropPath;
  std::optional<std::string> doorDir;
  std::optional<std::string> unknown = {};
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsTheSwitches) {
  const CommandLineCase& c = GetParam();
  CommandLine parsed = ParseCommandLine(c.args);
  EXPECT_EQ(parsed.local, c.local);
  EXPECT_EQ(parsed.dropPath, c.dropPath);
  EXPECT_EQ(parsed.doorDir, c.doorDir);
  EXPECT_EQ(parsed.unknown, c.unknown);
}

// Longer than either limit. "-D" plus 70 is 72 characters, cut to 65, which leaves 63 for the
// directory; the drop path is cut further, to 59.
const std::string k70(70, 'x');

// Repeats are settled in two ways: the last -D wins, while the first unknown switch is the one
// reported, "-x" and not the "-" after it.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    ::testing::Values(CommandLineCase{{"-local"}, true, {}, {}},
                      // A path keeps the case it was given in; the switch is matched in any case.
                      CommandLineCase{{"-Sc:\\bbs\\node3"}, false, "c:\\bbs\\node3", {}},
                      CommandLineCase{{"-dc:\\bbs\\door"}, false, {}, "c:\\bbs\\door"},
                      // A bare switch takes the directory that follows it.
                      CommandLineCase{{"-d", "c:\\bbs\\door"}, false, {}, "c:\\bbs\\door"},
                      CommandLineCase{{"-s", "/srv/node1", "-LOCAL"}, true, "/srv/node1", {}},
                      // On the host "/" starts a path, not a switch; other words are ignored,
                      // and a switch the door does not know is named, as typed.
                      CommandLineCase{
                          {"/LOCAL", "/DC:\\X", "LOCAL", "-x", "-"}, false, {}, {}, "-x"},
                      CommandLineCase{{"--hlep"}, false, {}, {}, "--hlep"},
                      CommandLineCase{{"-"}, false, {}, {}, "-"},
                      // Any switch whose second letter is S or D.
                      CommandLineCase{{"-Something"}, false, "omething", {}},
                      // Arguments are cut to 65 characters, the drop path to 59.
                      CommandLineCase{{"-S" + k70}, false, std::string(59, 'x'), {}},
                      CommandLineCase{{"-D" + k70}, false, {}, std::string(63, 'x')},
                      CommandLineCase{{"-DA:\\ONE", "-DB:\\TWO"}, false, {}, "B:\\TWO"}));

// The table's suite is registered as Switches/CommandLineTest, so this plain test can use the same
// suite name without a clash.
TEST(CommandLineTest, Utf8SwitchAloneOrWithOthers) {
  EXPECT_FALSE(ParseCommandLine({"-LOCAL"}).utf8);
  CommandLine parsed = ParseCommandLine({"-utf8", "-dc:\\door"});
  EXPECT_TRUE(parsed.utf8);
  EXPECT_EQ(parsed.doorDir, "c:\\door");
  // This switch must match as a whole, unlike -S and -D, where whatever follows the letter is the
  // path.
  EXPECT_FALSE(ParseCommandLine({"-UTF8X"}).utf8);
}

TEST(DoorDirectoryTest, CommandLineBeatsEnvironmentBeatsCurrent) {
  EXPECT_EQ(ChooseDoorDirectory("C:\\D", "/env", "/cwd").path, "C:\\D");
  EXPECT_FALSE(ChooseDoorDirectory("C:\\D", "/env", "/cwd").fellBack);
  EXPECT_EQ(ChooseDoorDirectory({}, "/env", "/cwd").path, "/env");
  DoorDirectory fallback = ChooseDoorDirectory({}, {}, "/cwd");
  EXPECT_EQ(fallback.path, "/cwd");
  EXPECT_TRUE(fallback.fellBack);
  // An empty string counts as not given, just like an empty optional, for both the switch and the
  // environment.
  EXPECT_TRUE(ChooseDoorDirectory(std::string(), std::string(), "/cwd").fellBack);
}

TEST(LogFileNameTest, ReplacesEveryPercentByTheNodeInThreeDigits) {
  // Three digits are a minimum width: node 7 becomes 007, but 1234 is kept whole. The default name
  // used for an empty setting is not padded, and a name without a percent sign is the same on any
  // node.
  struct Case {
    const char* configured;
    uint16_t node;
    const char* expected;
  } cases[] = {
      {"VDC%.LOG", 7, "VDC007.LOG"},
      {"N%\\L%.TXT", 12, "N012\\L012.TXT"},
      {"C:\\DOOR\\VDC%.LOG", 2, "C:\\DOOR\\VDC002.LOG"},
      {"", 7, "VELDF7.LOG"},
      {"", 123, "VELDF123.LOG"},
      {"PLAIN.LOG", 4, "PLAIN.LOG"},
      {"N%.LOG", 1234, "N1234.LOG"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogFileNameFor(c.configured, c.node), c.expected) << c.configured;
}

TEST(PersonalityTest, FollowsTheBbsThatWroteTheDropFile) {
  using K = kit::DropFileKind;
  // Five kinds lead to a personality of their own BBS; the other eight, local mode among them, get
  // Default.
  struct Case {
    K kind;
    const char* expected;
  } cases[] = {
      {K::kExitInfoS, "RemoteAccess"},  {K::kExitInfoR1, "RemoteAccess"},
      {K::kExitInfoR2, "RemoteAccess"}, {K::kExitInfoQ, "Default"},
      {K::kDoorSysLong, "PCBoard"},     {K::kDoorSysWildcat, "Wildcat"},
      {K::kDoorSysShort, "Default"},    {K::kDorinfo, "Default"},
      {K::kChainTxt, "Default"},        {K::kSfDoors, "Default"},
      {K::kCallInfo, "Default"},        {K::kDoor32, "Default"},
      {K::kLocal, "Default"},
  };
  for (const Case& c : cases) EXPECT_EQ(PersonalityFor(c.kind), c.expected);
}

}  // namespace
}  // namespace veldc::door
