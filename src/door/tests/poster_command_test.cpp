#include "door/poster_command.h"

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace veldc::door {
namespace {

TEST(AddresseeWordTest, KeepsTheNameOneWord) {
  EXPECT_EQ(AddresseeWord("John Q Sysop"), "-TJohn_Q_Sysop");
  EXPECT_EQ(AddresseeWord("Bob; touch pwned"), "-TBob;_touch_pwned");
  EXPECT_EQ(AddresseeWord("Sysop"), "-TSysop");
}

struct AreaCase {
  const char* name;
  uint16_t baseType;
  int16_t area;
  const char* word;
};

class AreaWordTest : public ::testing::TestWithParam<AreaCase> {};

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

TEST(LoggedCommandLineTest, NamesThePosterAsTheDosProgram) {
  EXPECT_EQ(LoggedCommandLine({"VELDCHIT.007", "-TJohn_Q_Sysop", "-AH005C:\\RA\\MSG\\",
                               SubjectWord("Access_Upgraded")}),
            "VDCIMPRT.EXE VELDCHIT.007 -TJohn_Q_Sysop -AH005C:\\RA\\MSG\\ -SAccess_Upgraded");
}

class RunPosterTest : public testing::DoorFixture {};

TEST_F(RunPosterTest, SucceedsOnlyWhenThePosterSavedAndErased) {
  struct Case {
    ProgramRun run;
    bool erased;
    const char* logged;
  } cases[] = {{{true, 0}, true, "VDCIMPRT.EXE A.TXT -TX: Successful"},
               {{true, 0}, false, "VDCIMPRT.EXE A.TXT -TX: Failed"},
               {{true, 2}, true, "VDCIMPRT.EXE A.TXT -TX: Failed"},
               {{false, -1}, true, "VDCIMPRT.EXE A.TXT -TX: Failed"}};
  for (const Case& c : cases) {
    io.log.clear();
    io.runs.clear();
    io.onRun = [&](const std::vector<std::string>&) { return c.run; };
    EXPECT_EQ(RunPoster(ctx, "/bin/vdcimprt", {"A.TXT", "-TX"}, [&] { return c.erased; }),
              c.run.started && c.run.exitStatus == 0 && c.erased);
    EXPECT_EQ(io.runs, (std::vector<std::vector<std::string>>{{"/bin/vdcimprt", "A.TXT", "-TX"}}));
    ASSERT_FALSE(io.log.empty());
    EXPECT_EQ(io.log.back(), c.logged);
    if (!c.run.started) {
      EXPECT_EQ(io.log.front(), "Unable to start /bin/vdcimprt");
    }
  }
}

}  // namespace
}  // namespace veldc::door
