// The sysop's own programs: VELDC_ON_UPGRADE after a purchase, VELDC_POSTER in place of
// vdcimprt, what both are told, and the warning for a DORINFO name that repeats a word.

#include "door/bbs_programs.h"

#include <gtest/gtest.h>

#include "door/drop_warnings.h"
#include "door/notifications.h"
#include "door/poster_command.h"
#include "door/purchase.h"
#include "door/upgrade_hook.h"
#include "door_fixture.h"
#include "platform/environment.h"
#include "platform/path.h"

namespace veldc::door {
namespace {

using testing::Option;
using Environment = ProgramOptions::Environment;

// Sets the variable for one test and puts back what was there.
class ScopedEnv {
 public:
  // The old value is read before the body changes anything. A null value removes the variable,
  // which is not the same as setting it to an empty string. The name is kept as a pointer and must
  // outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name), old_(platform::GetEnv(name)) {
    if (value)
      platform::SetEnv(name, value);
    else
      platform::UnsetEnv(name);
  }
  // An empty old_ means that the variable did not exist, so it is removed again instead of being
  // set to an empty string.
  ~ScopedEnv() {
    if (old_)
      platform::SetEnv(name_, *old_);
    else
      platform::UnsetEnv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The caller's name and the option's label hold quotes, a dollar sign, backticks and a semicolon,
// so an error in quoting them for a shell shows up in the expected commands.
class BbsProgramsTest : public testing::DoorFixture {
 protected:
  void SetUp() override {
    control.SecurityLevel = 10;
    // All four flag bytes differ from the option's, so flags that were left over or merged would
    // show in the arguments.
    control.CallerFlags = {0x7E, 0x01, 0x02, 0x03};
    control.CallerGroup = 1;
    control.NetmailCredit = 5;
    control.SubscriptionDate = "06-15-96";
    control.UserNumber = "37";
    control.NodeNumber = 4;
    control.DropFile = "/srv/bbs/node4/DOOR.SYS";
    control.CallerName = "Jane 'Jinx' $HOME `id`";
    LoadAccountNamed(control.CallerName, 35);
    shared::AccessOption o = Option("Level 50; a \"year\"", 20);
    o.NewSecurity = 50;
    o.Months = 12;
    o.Group = 3;
    o.FlagSettings = {0x81, 0x00, 0x00, 0x80};
    o.NetmailAward = 100;
    ctx.options = {o};
  }

  // Goes through the real lookup so that ctx.account has the record's number as well. A failed
  // ASSERT only leaves this helper, and accountLoaded then stays as it was.
  void LoadAccountNamed(const std::string& name, int32_t balance) {
    testing::WriteAccounts(File("VELDCHIT.USR"), {testing::AccountNamed(name, balance, balance)});
    ASSERT_EQ(FindOrCreateAccount(ctx.opener, File("VELDCHIT.USR"), name, &ctx.account),
              AccountStatus::kFound);
    ctx.accountLoaded = true;
  }

  // A variable without a value stays in the list instead of being left out: the cmd form of the
  // logged command clears it with an empty set, the sh form does not mention it.
  static Environment Expected(bool toSysop) {
    return {{"VELDC_USER_NUMBER", "37"},
            {"VELDC_USER_NAME", "Jane 'Jinx' $HOME `id`"},
            {"VELDC_NODE", "4"},
            {"VELDC_DROP_FILE", "/srv/bbs/node4/DOOR.SYS"},
            {"VELDC_TO_SYSOP", toSysop ? std::optional<std::string>("1") : std::nullopt}};
  }

  // Keeps a poster chosen on the machine that runs the tests out of them. As a member it outlives
  // a ScopedEnv in a test body, so the values are put back in the right order.
  ScopedEnv noPoster{"VELDC_POSTER", nullptr};
};

TEST_F(BbsProgramsTest, TheUpgradeProgramGetsThePurchaseAsArgumentsAndTheCallerInItsEnvironment) {
  ScopedEnv upgrade("VELDC_ON_UPGRADE", "/opt/bridges/wwiv-upgrade");
  io.Type({"\r"});
  BuyOption(ctx, 1);

  ASSERT_EQ(io.runs.size(), 1u);  // no poster is found
  // After number and name come the old and new level, the date, four groups of flags, the netmail
  // credit, the group, the option's number and its label. Flags print lowest bit first: 0x81 is
  // X------X and 0x80 is -------X. They replace the caller's own, as 0x7E merged with 0x81 would
  // be all X. The credit is 5 + 100 = 105. The date is not the old one plus 12 months, which would
  // be 06-15-97.
  EXPECT_EQ(io.runs[0],
            (std::vector<std::string>{"/opt/bridges/wwiv-upgrade", "37", "Jane 'Jinx' $HOME `id`",
                                      "10", "50", "03-10-27", "X------X", "--------", "--------",
                                      "-------X", "105", "3", "1", "Level 50; a \"year\""}));
  EXPECT_EQ(io.runOptions[0].environment, Expected(false));
  EXPECT_EQ(io.runOptions[0].timeLimitMs, 30000);
  EXPECT_TRUE(io.byHand.empty());
  EXPECT_EQ(io.log.back(), "Unable to located vdcimprt");
  EXPECT_NE(std::find(io.log.begin(), io.log.end(),
                      "Upgrade program /opt/bridges/wwiv-upgrade for option 1 ended with exit "
                      "status 0"),
            io.log.end());
}

TEST_F(BbsProgramsTest, AFailedUpgradeProgramLeavesThePurchaseToBeAppliedByHand) {
  ScopedEnv upgrade("VELDC_ON_UPGRADE", "wwiv-upgrade");
  // The values of a run are whether it started, its exit status (-1 when it has none), the signal
  // that ended it and whether it ran out of time. In the third case a signal is given as well, but
  // the time limit is what gets logged.
  struct Case {
    ProgramRun run;
    const char* logged;
  } cases[] = {
      {{true, 3}, "ended with exit status 3"},
      {{true, -1, 9, false}, "was ended by signal 9"},
      {{true, -1, 15, true}, "still ran after 30 seconds and was ended"},
      {{false, -1}, "could not be started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    io.log.clear();
    io.byHand.clear();
    io.onRun = [&](const std::vector<std::string>&) { return c.run; };
    // Undoes what the round before changed, so that each prints the same arguments: level 10 to 50
    // and credit 5 + 100 = 105. The balance has to cover the price of 20 every time. Flags and
    // group need no reset, because only the option's values are printed.
    control.SecurityLevel = 10;
    control.SubscriptionDate = "06-15-96";
    control.NetmailCredit = 5;
    ctx.account.record.balance = 35;
    io.Type({"\r"});
    BuyOption(ctx, 1);
    EXPECT_EQ(io.byHand, std::vector<std::string>{"the upgrade program failed"});
    // Picks out the two kinds of line under test and keeps their order: the outcome first, then
    // the command that applies the purchase by hand.
    std::vector<std::string> lines;
    for (const std::string& line : io.log)
      if (line.rfind("Upgrade program", 0) == 0 || line.rfind("Apply it with:", 0) == 0)
        lines.push_back(line);
    // For sh, single quotes keep $HOME and the backticks literal, and each quote in the name
    // becomes '\''. For cmd, the label has double quotes of its own: the caret stops cmd from
    // acting on a quote, and the backslash makes the program read it as part of the argument.
    const std::string apply =
        veldc::testing::kCmdShell
            ? "Apply it with: set \"VELDC_USER_NUMBER=37\" && set \"VELDC_USER_NAME=Jane 'Jinx' "
              "$HOME `id`\" && set \"VELDC_NODE=4\" && set "
              "\"VELDC_DROP_FILE=/srv/bbs/node4/DOOR.SYS\" "
              "&& set \"VELDC_TO_SYSOP=\" && \"wwiv-upgrade\" 37 \"Jane 'Jinx' $HOME `id`\" 10 50 "
              "03-10-27 X------X -------- -------- -------X 105 3 1 "
              "^\"Level 50; a \\^\"year\\^\"^\""
            : "Apply it with: VELDC_USER_NUMBER=37 VELDC_USER_NAME='Jane '\\''Jinx'\\'' "
              "$HOME `id`' VELDC_NODE=4 VELDC_DROP_FILE=/srv/bbs/node4/DOOR.SYS "
              "wwiv-upgrade 37 'Jane '\\''Jinx'\\'' $HOME `id`' 10 50 03-10-27 "
              "X------X -------- -------- -------X 105 3 1 'Level 50; a \"year\"'";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  std::string("Upgrade program wwiv-upgrade for option 1 ") + c.logged, apply}));
  }
}

TEST_F(BbsProgramsTest, WithoutAnUpgradeProgramNothingIsRun) {
  // An empty value counts as no program at all, not as one that could not be started, so nothing
  // is left to be applied by hand either.
  ScopedEnv upgrade("VELDC_ON_UPGRADE", "");
  io.Type({"\r"});
  BuyOption(ctx, 1);
  EXPECT_TRUE(io.runs.empty());
  EXPECT_TRUE(io.byHand.empty());
}

// The sysop's poster gets the text file as a host path and the caller in its
// environment; the log names it, not vdcimprt.
TEST_F(BbsProgramsTest, TheChosenPosterTakesVdcimprtsPlace) {
  ScopedEnv poster("VELDC_POSTER", "/opt/bridges/synchronet-post");
  EXPECT_EQ(FindPoster(dir.str()), "/opt/bridges/synchronet-post");
  for (bool toSysop : {true, false}) {
    io.runs.clear();
    io.runOptions.clear();
    io.log.clear();
    // A failing exit status brings out both log lines: the failure and the command to post the
    // text by hand.
    io.onRun = [](const std::vector<std::string>&) { return ProgramRun{true, 2}; };
    EXPECT_FALSE(RunPoster(
        ctx, "/opt/bridges/synchronet-post", {"VELDCHIT.004", "-TJane", "-SYour_Access"}, toSysop,
        [] { return false; }, [] { return std::string("/door/UNPOSTED.001"); }));
    // Only the text file's name is made absolute; the switches are passed on as they are.
    EXPECT_EQ(io.runs[0], (std::vector<std::string>{"/opt/bridges/synchronet-post",
                                                    platform::AbsoluteHostPath("VELDCHIT.004"),
                                                    "-TJane", "-SYour_Access"}));
    EXPECT_EQ(io.runOptions[0].environment, Expected(toSysop));
    ASSERT_EQ(io.log.size(), 2u);
    // The failure line shows the command as it was run, with VELDCHIT.004. The line after it names
    // the path from the last callback, /door/UNPOSTED.001, in its place.
    EXPECT_EQ(io.log[0], "/opt/bridges/synchronet-post " +
                             platform::AbsoluteHostPath("VELDCHIT.004") +
                             " -TJane -SYour_Access: Failed (exit status 2)");
    if (veldc::testing::kCmdShell)
      EXPECT_EQ(io.log[1], std::string("Post it with: set \"VELDC_USER_NUMBER=37\" && set "
                                       "\"VELDC_USER_NAME=Jane 'Jinx' $HOME `id`\" && set "
                                       "\"VELDC_NODE=4\" && set "
                                       "\"VELDC_DROP_FILE=/srv/bbs/node4/DOOR.SYS\" && set ") +
                               (toSysop ? "\"VELDC_TO_SYSOP=1\"" : "\"VELDC_TO_SYSOP=\"") +
                               " && \"/opt/bridges/synchronet-post\" /door/UNPOSTED.001 -TJane "
                               "-SYour_Access");
    else
      EXPECT_EQ(io.log[1], std::string("Post it with: VELDC_USER_NUMBER=37 VELDC_USER_NAME='Jane "
                                       "'\\''Jinx'\\'' $HOME `id`' VELDC_NODE=4 "
                                       "VELDC_DROP_FILE=/srv/bbs/node4/DOOR.SYS ") +
                               (toSysop ? "VELDC_TO_SYSOP=1 " : "") +
                               "/opt/bridges/synchronet-post /door/UNPOSTED.001 -TJane "
                               "-SYour_Access");
  }
}

// The whole name must be exactly two words that are equal apart from case. A third word rules it
// out, and so does a leading space, although only one word follows it.
TEST(DropWarningsTest, ANameOfOneWordTwiceIsWarnedOfInDorinfoOnly) {
  struct Case {
    const char* name;
    bool same;
  } cases[] = {{"Joe Joe", true},        {"JOE joe", true}, {"Joe Dialer", false}, {"Joe", false},
               {"Joe Joe Smith", false}, {"Jo Joe", false}, {" Joe", false}};
  for (const Case& c : cases) EXPECT_EQ(SameWordTwice(c.name), c.same) << c.name;

  for (auto kind : {kit::DropFileKind::kDorinfo, kit::DropFileKind::kDoorSysLong,
                    kit::DropFileKind::kExitInfoR2}) {
    // A new log for each kind of drop file, so the count below covers this kind alone. The name is
    // the same in all three, which leaves the kind to decide.
    testing::FakeDoorIo io;
    kit::KitControl control;
    control.CallerName = "Joe Joe";
    control.DropFileKind = kind;
    DoorContext ctx(io, control);
    WarnOfDropFileNames(ctx);
    if (kind == kit::DropFileKind::kDorinfo) {
      ASSERT_EQ(io.log.size(), 1u);
      EXPECT_NE(io.log[0].find("\"Joe Joe\""), std::string::npos) << io.log[0];
      EXPECT_NE(io.log[0].find("bbs-setup.md, section ENiGMA\xAB"), std::string::npos);
    } else {
      EXPECT_TRUE(io.log.empty());
    }
  }
}

}  // namespace
}  // namespace veldc::door
