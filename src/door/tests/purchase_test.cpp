/*
 * Drives option purchases through the door fixture and checks what they leave in the caller's
 * record, the account on disk, the screen, the log and the purchase journal. A purchase takes the
 * price from the account, applies the upgrade to the caller's record and writes that to the drop
 * file, with the journal covering the time between. The menu tests reach the same purchase through
 * typed letters. The last tests cover loading the options from their file, and show that a
 * negative price is stopped both there and at the purchase.
 */
#include "door/purchase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "door/leaving.h"
#include "door/option_file.h"
#include "door_fixture.h"

namespace veldc::door {
namespace {

using testing::Option;
using testing::WriteOptions;
using veldc::testing::WriteFile;

class PurchaseTest : public testing::DoorFixture {
 protected:
  // The starting point for the arithmetic below: a balance of 35, a total of 60, level 10, group 1
  // and a netmail credit of 5.
  void SetUp() override {
    control.SecurityLevel = 10;
    control.CallerFlags = {0x7E, 0x01, 0x02, 0x03};
    control.CallerGroup = 1;
    control.NetmailCredit = 5;
    control.SubscriptionDate = "06-15-96";
    LoadAccount(35, 60);
  }
};

// Level, group and flags are replaced, while the netmail award is added: 5 + 100 = 105. The price
// comes off the balance, 35 - 20 = 15, and the total stays at 60. The twelve months run from
// 03-10-26, not from the old expiry date.
TEST_F(PurchaseTest, AFullOptionChangesEveryField) {
  shared::AccessOption o = Option("Level 50 for a year", 20);
  o.NewSecurity = 50;
  o.Months = 12;
  o.Group = 3;
  o.FlagSettings = {0x81, 0x00, 0x00, 0x80};
  o.NetmailAward = 100;
  ctx.options = {o};
  io.Type({"\r"});
  BuyOption(ctx, 1);

  EXPECT_EQ(control.SecurityLevel, 50);
  EXPECT_EQ(control.SubscriptionDate, "03-10-27");
  EXPECT_EQ(control.CallerGroup, 3);
  EXPECT_EQ(control.CallerFlags, (std::array<uint8_t, 4>{0x81, 0x00, 0x00, 0x80}));
  EXPECT_EQ(control.NetmailCredit, 105);
  EXPECT_EQ(ctx.account.record.balance, 15);
  EXPECT_EQ(AccountOnDisk().balance, 15);
  EXPECT_EQ(AccountOnDisk().total, 60);
  // The whole log is compared, so an extra or reordered entry fails. The last entry shows that a
  // poster that cannot be found does not undo the purchase.
  EXPECT_EQ(io.log, (std::vector<std::string>{
                        "Udating User's Security Level to 50",
                        "Updating User's Sub date to 03-10-27", "Updating User's to Group #3",
                        "Updating User's NETMAIL credit to 105", "Unable to located vdcimprt"}));
  EXPECT_NE(
      io.screen.find("\n\r Updating User's Security Level\n\r Updating Current Security Level "
                     "expiratoin data\n\r Updating User's Group Code\n\r Updating User's "
                     "Netmail Credit\n\r Thanks for supporting Harbour Light BBS, your access "
                     "level has been raised"),
      std::string::npos);
}

// Directory order is unspecified, so callers should rely on the number of names and not on their
// order.
std::vector<std::string> Journals(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".JNL") names.push_back(entry.path().filename().string());
  return names;
}

// The money leaves the account on disk first, then the upgrade goes into the drop file
// at once, while the journal still holds the purchase; then the journal goes.
TEST_F(PurchaseTest, TheUpgradeReachesTheDropFileAsSoonAsItIsPaidFor) {
  shared::AccessOption o = Option("Level 50", 20);
  o.NewSecurity = 50;
  ctx.options = {o};
  // Starting values that the purchase cannot produce, so a write-back that never ran fails the
  // checks below.
  int32_t balanceOnDisk = -1;
  uint16_t level = 0;
  size_t journals = 0;
  // Runs in the middle of BuyOption, at the moment the drop file is written. Reading the account
  // from disk here, not from memory, proves that the payment was stored before the upgrade was
  // delivered.
  io.onWriteBack = [&] {
    balanceOnDisk = AccountOnDisk().balance;
    level = control.SecurityLevel;
    journals = Journals(dir.str()).size();
  };
  io.Type({"\r"});
  BuyOption(ctx, 1);
  EXPECT_EQ(io.writeBacks, 1);
  EXPECT_EQ(balanceOnDisk, 15);
  EXPECT_EQ(level, 50);
  EXPECT_EQ(journals, 1u);
  EXPECT_TRUE(Journals(dir.str()).empty());
}

// A drop file that cannot be written now: the journal keeps the purchase (a kill now
// gives the money back) until the door's end gets the upgrade there.
TEST_F(PurchaseTest, AnUpgradeTheDropFileCannotTakeNowWaitsInTheJournal) {
  shared::AccessOption o = Option("Level 50", 20);
  o.NewSecurity = 50;
  ctx.options = {o};
  // A non-empty text makes the fixture's write-back fail with that reason.
  io.writeBackProblem = "cannot open DOOR.SYS (disk full)";
  io.Type({"\r"});
  BuyOption(ctx, 1);
  EXPECT_EQ(AccountOnDisk().balance, 15);
  EXPECT_EQ(Journals(dir.str()).size(), 1u);
  EXPECT_NE(std::find(io.log.begin(), io.log.end(),
                      "Unable to write the upgrade of Jane Sample into the drop file now (cannot "
                      "open DOOR.SYS (disk full))"),
            io.log.end())
      << ::testing::PrintToString(io.log);
  io.writeBackProblem.clear();
  LeaveDoor(ctx);
  // The failed attempt counts too: one during the purchase, one from LeaveDoor.
  EXPECT_EQ(io.writeBacks, 2);
  EXPECT_TRUE(Journals(dir.str()).empty());
}

// The first four numbers go into the option; the fields from level onwards are the values expected
// after the purchase.
struct PartialCase {
  const char* name;
  int32_t security, months, group, netmail;
  uint16_t level;
  const char* expiry;
  int16_t callerGroup;
  uint8_t flagA;
  int32_t credit;
};

// PurchaseTest already derives from the gtest fixture class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class PartialOptionTest : public PurchaseTest, public ::testing::WithParamInterface<PartialCase> {};

// A zero in the option means "leave as it is". A new level alone is not enough for the group and
// flags: LevelOnly asks for group 5 with no months, and the caller stays in group 1 with flag byte
// 0x7E.
TEST_P(PartialOptionTest, ChangesOnlyWhatTheOptionSets) {
  const PartialCase& c = GetParam();
  shared::AccessOption o = Option("Partial", 10);
  o.NewSecurity = c.security;
  o.Months = c.months;
  o.Group = c.group;
  o.NetmailAward = c.netmail;
  // The same flags are offered in every row, so the first byte tells whether they were applied:
  // 0x0F if so, 0x7E if not.
  o.FlagSettings = {0x0F, 0, 0, 0};
  ctx.options = {o};
  io.Type({"\r"});
  BuyOption(ctx, 1);
  EXPECT_EQ(control.SecurityLevel, c.level);
  EXPECT_EQ(control.SubscriptionDate, c.expiry);
  EXPECT_EQ(control.CallerGroup, c.callerGroup);
  EXPECT_EQ(control.CallerFlags[0], c.flagA);
  EXPECT_EQ(control.NetmailCredit, c.credit);
  // The price is charged whichever fields change: 35 - 10 = 25.
  EXPECT_EQ(ctx.account.record.balance, 25);
}

INSTANTIATE_TEST_SUITE_P(Options, PartialOptionTest,
                         ::testing::Values(
                             // Expiry, group and flags go with a new level only.
                             PartialCase{"NoLevel", 0, 3, 5, 0, 10, "06-15-96", 1, 0x7E, 5},
                             PartialCase{"LevelOnly", 20, 0, 5, 0, 20, "06-15-96", 1, 0x7E, 5},
                             PartialCase{"LevelAndMonths", 20, 3, 0, 0, 20, "06-10-26", 1, 0x0F, 5},
                             PartialCase{"NetmailOnly", 0, 0, 0, 50, 10, "06-15-96", 1, 0x7E, 55}),
                         [](const auto& param) { return std::string(param.param.name); });

// One dollar over the balance of 35 is enough to refuse; together with the next test this fixes
// the limit from both sides.
TEST_F(PurchaseTest, NotEnoughCreditChangesNothing) {
  shared::AccessOption o = Option("Dear", 36);
  o.NewSecurity = 99;
  ctx.options = {o};
  io.Type({"\r"});
  BuyOption(ctx, 1);
  EXPECT_NE(io.screen.find(" the amount of credit you have in your account right now ($35.00)\n\r"),
            std::string::npos);
  EXPECT_NE(io.screen.find("                            Press [`bright yellow`ENTER"),
            std::string::npos);
  EXPECT_EQ(control.SecurityLevel, 10);
  EXPECT_EQ(ctx.account.record.balance, 35);
  EXPECT_EQ(AccountOnDisk().balance, 35);
  EXPECT_TRUE(io.log.empty());
}

TEST_F(PurchaseTest, TheWholeBalanceCanBeSpent) {
  ctx.options = {Option("Exactly", 35)};
  io.Type({"\r"});
  BuyOption(ctx, 1);
  EXPECT_EQ(AccountOnDisk().balance, 0);
}

// BuyOption counts options from 1, so 2 is the free one, and the same number picks the screen
// file: level2.ans is found and sent as LEVEL2, without its extension.
TEST_F(PurchaseTest, AFreeNetmailOptionSaysSoUnlessItsLevelScreenExists) {
  shared::AccessOption free = Option("Free netmail", 0);
  free.NetmailAward = 25;
  ctx.options = {Option("Other", 5), free};
  io.Type({"\r"});
  BuyOption(ctx, 2);
  EXPECT_NE(io.screen.find("\n\r Your Netmail credit has been updated"), std::string::npos);
  EXPECT_TRUE(io.sentFiles.empty());

  WriteFile(File("level2.ans"), "screen");
  // Without this the message from the first purchase would still be found below.
  io.screen.clear();
  io.Type({"\r"});
  BuyOption(ctx, 2);
  EXPECT_EQ(io.screen.find("Your Netmail credit"), std::string::npos);
  EXPECT_EQ(io.sentFiles, (std::vector<std::string>{File("LEVEL2")}));
  // Both purchases added their award: 5 + 25 + 25 = 55.
  EXPECT_EQ(control.NetmailCredit, 55);
}

TEST_F(PurchaseTest, TheMenuLettersFollowTheLoadedOptions) {
  ctx.options = {Option("First", 5), Option("Second", 7)};
  io.Type({"b", "\r"});
  PurchaseMenu(ctx);
  EXPECT_NE(io.screen.find(
                "\n\r`cyan` Jane Sample, you have `bright yellow`$35.00 `cyan`in your account"),
            std::string::npos);
  EXPECT_NE(io.screen.find("[A] First for `bright red`$5.00"), std::string::npos);
  EXPECT_NE(io.screen.find("[B] Second for `bright red`$7.00"), std::string::npos);
  EXPECT_NE(io.screen.find("\n\r         [Q] Quit\n\r\n\r   Select > "), std::string::npos);
  // The letter b took the second option: 35 - 7 = 28.
  EXPECT_EQ(ctx.account.record.balance, 28);

  // Q leaves it, and a letter beyond the options is no answer.
  io.Type({"c", "q"});
  PurchaseMenu(ctx);
  EXPECT_EQ(ctx.account.record.balance, 28);
  // Both keys were read: c was passed over and q ended the menu.
  EXPECT_TRUE(io.input.empty());
}

TEST_F(PurchaseTest, PlainCallersGetAPlainHeader) {
  control.AnsiCapable = false;
  ctx.options = {Option("First", 5)};
  io.Type({"q"});
  PurchaseMenu(ctx);
  EXPECT_TRUE(testing::IsPlainAscii(io.screen));
  EXPECT_NE(
      io.screen.find("<CLS>               You may now select the Access Option or Online Service "),
      std::string::npos);
}

class OptionFileTest : public testing::DoorFixture {};

// An empty description marks an unused slot. It is skipped, not kept as a gap, so the option in
// the third slot becomes the second one loaded.
TEST_F(OptionFileTest, LoadsTheUsedSlotsInOrderUpToTen) {
  std::vector<shared::AccessOption> slots = {Option("One", 1), Option("", 0), Option("Three", 3)};
  WriteOptions(File("ACCESS.DAT"), slots);
  auto loaded = LoadOptions(ctx.opener, File("ACCESS.DAT"));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].Description, "One");
  EXPECT_EQ(loaded[1].Description, "Three");

  std::vector<shared::AccessOption> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(Option("Option " + std::to_string(i), i));
  WriteOptions(File("ACCESS.DAT"), twelve);
  loaded = LoadOptions(ctx.opener, File("ACCESS.DAT"));
  ASSERT_EQ(loaded.size(), 10u);
  EXPECT_EQ(loaded[9].Description, "Option 9");
}

TEST_F(OptionFileTest, ATornRecordOrAMissingFileLoadsNothingMore) {
  WriteOptions(File("ACCESS.DAT"), {Option("One", 1), Option("Two", 2)});
  std::string bytes = veldc::testing::ReadFile(File("ACCESS.DAT"));
  // One byte short, the second record is no longer whole and is dropped, while the first still
  // loads.
  veldc::testing::WriteFile(File("ACCESS.DAT"), bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(LoadOptions(ctx.opener, File("ACCESS.DAT")).size(), 1u);
  int dosError = 0;
  EXPECT_TRUE(LoadOptions(ctx.opener, File("NONE.DAT"), &dosError).empty());
  EXPECT_EQ(dosError, 2);
}

// A negative price would add money: such an option is not offered when loaded and
// cannot be bought when it reaches the menu another way.
TEST_F(OptionFileTest, ANegativeCostIsNeverOfferedNorBought) {
  // The smallest int32_t is included because its negation does not fit the type, so a check that
  // flips the sign first would go wrong on it.
  for (int32_t cost : {-1, -25, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(cost);
    WriteOptions(File("ACCESS.DAT"), {Option("Free money", cost), Option("Real", 5)});
    std::vector<std::string> refused;
    auto loaded = LoadOptions(ctx.opener, File("ACCESS.DAT"), nullptr, &refused);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Description, "Real");
    EXPECT_EQ(refused, std::vector<std::string>{"Free money"});

    // Each round starts from a fresh account and cleared fixture state, so a result cannot carry
    // over from the previous cost.
    LoadAccount(35, 60);
    // Set directly, bypassing LoadOptions, so that BuyOption's own refusal is what gets tested.
    ctx.options = {Option("Free money", cost)};
    io.screen.clear();
    io.log.clear();
    io.input.clear();
    io.Type({"\r"});
    BuyOption(ctx, 1);
    EXPECT_EQ(ctx.account.record.balance, 35);
    EXPECT_EQ(AccountOnDisk().balance, 35);
    EXPECT_NE(io.screen.find("This option cannot be bought now"), std::string::npos);
    // The refusal is the only entry, so no upgrade step was logged.
    ASSERT_EQ(io.log.size(), 1u);
    EXPECT_NE(io.log[0].find("negative cost"), std::string::npos);
  }
}

}  // namespace
}  // namespace veldc::door
