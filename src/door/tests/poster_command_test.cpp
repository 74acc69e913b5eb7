/*
 * Checks the text handed to an external message poster and logged about it, and then how its run
 * is judged. The first tests pin single words: the addressee, the message base chosen from the
 * setup record, and the reason drawn from the poster's output. Others join words into command
 * lines, one for the log and one that a real shell must read back unchanged. The last test scripts
 * the poster's run through the door fixture and ties the returned result to the logged line.
 */
#include "door/poster_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door_fixture.h"
#include "platform/environment.h"

namespace veldc::door {
namespace {

TEST(AddresseeWordTest, KeepsTheNameOneWord) {
  EXPECT_EQ(AddresseeWord("John Q Sysop"), "-TJohn_Q_Sysop");
  // Only the spaces change; the semicolon stays, so this word still needs quoting before a shell
  // sees it.
  EXPECT_EQ(AddresseeWord("Bob; touch pwned"), "-TBob;_touch_pwned");
  EXPECT_EQ(AddresseeWord("Sysop"), "-TSysop");
}

// baseType is a set of bits, so a row may combine types: 24 is 8 + 16 and 10 is 2 + 8.
struct AreaCase {
  const char* name;
  uint16_t baseType;
  int16_t area;
  const char* word;
};

class AreaWordTest : public ::testing::TestWithParam<AreaCase> {};

// Both paths are set for every row, so the expected word also shows which one was picked: Jam and
// Squish take JamBasePath, the others HudsonPath. Only Hudson and Ezycom carry the area, padded to
// three and four digits, so 12 gives 012 and 0012.
TEST_P(AreaWordTest, NamesTheBaseByItsType) {
  shared::SetupRecord setup = shared::NewSetupRecord("C:");
  setup.HudsonPath = "C:\\RA\\MSG\\";
  setup.JamBasePath = "C:\\RA\\JAM\\CHIT";
  setup.MessageBaseType = GetParam().baseType;
  setup.MessageAreaNumber = GetParam().area;
  EXPECT_EQ(AreaWord(setup), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(
    Types, AreaWordTest,
    ::testing::Values(AreaCase{"Hudson", 1, 5, "-AH005C:\\RA\\MSG\\"},
                      AreaCase{"NoBitIsHudson", 0, 12, "-AH012C:\\RA\\MSG\\"},
                      AreaCase{"Jam", 2, 5, "-AJC:\\RA\\JAM\\CHIT"},
                      AreaCase{"Squish", 4, 5, "-ASC:\\RA\\JAM\\CHIT"},
                      AreaCase{"Ezycom", 8, 12, "-AE0012C:\\RA\\MSG\\"},
                      AreaCase{"Fido", 16, 12, "-AFC:\\RA\\MSG\\"},
                      AreaCase{"EzycomBeforeFido", 24, 12, "-AE0012C:\\RA\\MSG\\"},
                      // One bit is meant; the table's order decides.
                      AreaCase{"JamBeforeEzycom", 10, 12, "-AJC:\\RA\\JAM\\CHIT"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LoggedCommandLineTest, NamesThePosterAsItIsRun) {
  const std::vector<std::string> words = {"VELDCHIT.007", "-TJohn_Q_Sysop", "-AH005C:\\RA\\MSG\\",
                                          SubjectWord("Access_Upgraded")};
  EXPECT_EQ(LoggedCommandLine(words),
            "vdcimprt VELDCHIT.007 -TJohn_Q_Sysop -AH005C:\\RA\\MSG\\ -SAccess_Upgraded");
}

// Lines are trimmed and joined with "; ", and a line left empty adds no separator. In the third
// case the escape byte goes but "[2J" stays, and the bullet stays too because it does not begin
// the line.
TEST(PosterReasonTest, IsThePostersLinesWithoutBulletsOrControlCharacters) {
  struct Case {
    const char* output;
    const char* reason;
  } cases[] = {
      {"\n \xFE Unable to open msg base: H005C:\\MSG\\\n   path not found (3)\n",
       "Unable to open msg base: H005C:\\MSG\\; path not found (3)"},
      {"Invalid cmd line param: -Z\r\nTry 'vdcimprt --help' for the usage.\r\n",
       "Invalid cmd line param: -Z; Try 'vdcimprt --help' for the usage."},
      {"\x1b[2J \xFE Error saving message\n\a", "[2J \xFE Error saving message"},
      {"\n\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PosterReason(c.output), c.reason) << c.output;
  EXPECT_LE(PosterReason(std::string(1000, 'x')).size(), 240u);
}

// A shell given the line runs the poster with exactly these words and the drive
// mappings the words use; a stand-in poster with an awkward name echoes them.
TEST(RepostCommandLineTest, AShellReadsBackEveryWord) {
  veldc::testing::TempDir dir;
  // The space and the apostrophe make the program's own path need quoting, not just its arguments.
  const std::string poster = dir / "vdc imprt's";
  // ${NAME-unset} prints "unset" only for a variable that does not exist, and the brackets show
  // where each argument begins and ends.
  veldc::testing::WriteFile(poster,
                            "#!/bin/sh\necho \"C=${VELDC_DRIVE_C-unset} "
                            "D=${VELDC_DRIVE_D-unset}\"\nfor a; do echo \"[$a]\"; done\n");
  std::filesystem::permissions(poster, std::filesystem::perms::owner_all);
  platform::SetEnv("VELDC_DRIVE_C", "/srv/my bbs");
  platform::SetEnv("VELDC_DRIVE_D", "/srv/other");
  const std::string line =
      RepostCommandLine(poster, dir / "UNPOSTED.001",
                        {"-TBob;_O'Neil_$(touch_x)", "-AH005c:\\RA\\MSG\\", "-SAccess_Upgraded"});
  // The mappings must be gone before the shell runs, so that C can only come from the line itself.
  // D was mapped too, but no word uses it, so it must read "unset".
  platform::UnsetEnv("VELDC_DRIVE_C");
  platform::UnsetEnv("VELDC_DRIVE_D");
  veldc::testing::ProcessOptions options;
  options.workingDirectory = dir.str();
  options.unsetEnv = {"VELDC_DRIVE_C", "VELDC_DRIVE_D"};
  veldc::testing::ProcessResult r =
      veldc::testing::RunProcess({"/bin/sh", "-c", line}, "", options);
  EXPECT_EQ(r.exitStatus, 0) << line << "\n" << r.errors;
  EXPECT_EQ(r.output,
            "C=/srv/my bbs D=unset\n[" + dir / "UNPOSTED.001" +
                "]\n[-TBob;_O'Neil_$(touch_x)]\n[-AH005c:\\RA\\MSG\\]\n[-SAccess_Upgraded]\n")
      << line;
  EXPECT_FALSE(veldc::testing::Exists(dir / "x"));
  EXPECT_EQ(RepostCommandLine("/usr/bin/vdcimprt", "/srv/door/UNPOSTED.001", {"-TJohn_Q_Sysop"}),
            "/usr/bin/vdcimprt /srv/door/UNPOSTED.001 -TJohn_Q_Sysop");
}

class RunPosterTest : public testing::DoorFixture {};

// Success takes three things: the poster started, it exited with 0, and the callback reports the
// text erased. The second case exits with 0 and still fails, because the text was not erased.
TEST_F(RunPosterTest, SucceedsOnlyWhenThePosterSavedAndErased) {
  struct Case {
    ProgramRun run;
    bool erased;
    const char* logged;
  } cases[] = {{{true, 0, 0, false, ""}, true, "vdcimprt A.TXT -TX: Successful"},
               {{true, 0, 0, false, ""}, false, "vdcimprt A.TXT -TX: Failed"},
               {{true, 2, 0, false, " \xFE Unable to open msg base: X1\n   no such base type\n"},
                true,
                "vdcimprt A.TXT -TX: Failed: Unable to open msg base: X1; no such base type"},
               {{false, -1, 0, false, ""}, true, "vdcimprt A.TXT -TX: Failed"}};
  for (const Case& c : cases) {
    io.log.clear();
    io.runs.clear();
    io.onRun = [&](const std::vector<std::string>&) { return c.run; };
    EXPECT_EQ(RunPoster(ctx, "/bin/vdcimprt", {"A.TXT", "-TX"}, true, [&] { return c.erased; }),
              c.run.started && c.run.exitStatus == 0 && c.erased);
    EXPECT_EQ(io.runs, (std::vector<std::vector<std::string>>{{"/bin/vdcimprt", "A.TXT", "-TX"}}));
    ASSERT_FALSE(io.log.empty());
    EXPECT_EQ(io.log.back(), c.logged);
    // A poster that never started leaves two entries: the start failure first, the failed command
    // line last.
    if (!c.run.started) {
      EXPECT_EQ(io.log.front(), "Unable to start /bin/vdcimprt");
    }
  }
}

}  // namespace
}  // namespace veldc::door
