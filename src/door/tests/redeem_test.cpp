/*
 * Drives RedeemIds as a caller would: queued keystrokes go in, and the tests read back the screen,
 * the log, the stock files, USED.ID and the account. SetUp stocks two $10 IDs and two $25 IDs and
 * loads an account with balance and total 5, so most expected sums start from 5. Typed IDs are
 * first collected on a form, which an empty line ends; a table then shows the result for each, and
 * the closing "\r" answers the pause after it. Memory and disk are checked apart, because a call
 * can end between crediting and saving.
 */
#include "door/redeem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "door_fixture.h"

namespace veldc::door {
namespace {

using testing::Count;
using testing::StockLines;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

class RedeemTest : public testing::DoorFixture {
 protected:
  void SetUp() override {
    WriteFile(File("ACTIVE10.DAT"), StockLines({"1111111", "2222222"}));
    WriteFile(File("ACTIVE25.DAT"), StockLines({"4444444", "5555555"}));
    LoadAccount(5, 5);
  }
};

TEST_F(RedeemTest, CreditsValidIdsShowsTheTableAndLogsEachId) {
  io.Type({"1111111", "4444444", "9999999", ""});
  io.Type({"\r"});
  RedeemIds(ctx);

  // The last column adds up the credits of this visit, 10 and then 10 + 25 = 35; it does not
  // include the opening balance of 5.
  EXPECT_NE(io.screen.find("1111111        ****            YES      $10.00     $ 10.00\n\r"),
            std::string::npos);
  EXPECT_NE(io.screen.find("4444444        ****            YES      $25.00     $ 35.00\n\r"),
            std::string::npos);
  EXPECT_NE(io.screen.find("9999999        ****           `bright red` NO`bright white`\n\r"),
            std::string::npos);
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"[ Valid ID ] 1111111 $10", "[ Valid ID ] 4444444 $25",
                                      "[InValid ID] 9999999 $0"}));
  EXPECT_EQ(AccountOnDisk().balance, 40);
  EXPECT_EQ(AccountOnDisk().total, 40);
  // The marker " *USED*" is seven characters long, just like the IDs here, so marking one spent
  // leaves the line length and the position of the next ID unchanged.
  EXPECT_EQ(ReadFile(File("ACTIVE10.DAT")), " *USED*\r\n2222222\r\n");
  EXPECT_EQ(ReadFile(File("ACTIVE25.DAT")), " *USED*\r\n5555555\r\n");
  EXPECT_EQ(ReadFile(File("USED.ID")), "1111111\r\n4444444\r\n");
  EXPECT_TRUE(io.input.empty());
}

TEST_F(RedeemTest, TheSameIdTwiceIsValidOnce) {
  // The form accepts the repeated ID; it is the check afterwards that refuses it, since the first
  // pass has already spent it. One credit is added: 5 + 10 = 15.
  io.Type({"2222222", "2222222", "", "\r"});
  RedeemIds(ctx);
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"[ Valid ID ] 2222222 $10", "[InValid ID] 2222222 $0"}));
  EXPECT_EQ(AccountOnDisk().balance, 15);
}

TEST_F(RedeemTest, AShortEntryIsRefusedAndTheSlotAskedAgain) {
  io.Type({"12345", "1111111", "", "\r"});
  RedeemIds(ctx);
  // Slot 1 is asked twice, for the five-character entry and then for the valid ID. Slot 2 is asked
  // once, and the empty line there ends the form. The short entry never reaches the log.
  EXPECT_EQ(Count(io.screen, "   CHIT ID #01: "), 2);
  EXPECT_EQ(Count(io.screen, "   CHIT ID #02: "), 1);
  EXPECT_NE(io.screen.find("12345\n\rInvalid CHIT ID\n\r"), std::string::npos);
  EXPECT_EQ(io.log, (std::vector<std::string>{"[ Valid ID ] 1111111 $10"}));
}

TEST_F(RedeemTest, EnterAtTheFirstPromptChangesNothing) {
  const std::string before = ReadFile(File("VELDCHIT.USR"));
  // With text here that is no account record, a save of the account would show up as changed
  // content.
  WriteFile(File("VELDCHIT.USR"), "not touched");
  io.Type({""});
  RedeemIds(ctx);
  EXPECT_EQ(Count(io.screen, "<CLS>"), 1);
  EXPECT_EQ(io.screen.find("Testing"), std::string::npos);
  EXPECT_EQ(ReadFile(File("VELDCHIT.USR")), "not touched");
  EXPECT_TRUE(io.log.empty());
}

TEST_F(RedeemTest, TenIdsFillTheFormAndTheTable) {
  // Ten IDs, 3000000 to 3000009, at $25 each bring 250; with the opening 5 the account ends at
  // 255.
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(std::to_string(3000000 + i));
  WriteFile(File("ACTIVE25.DAT"), StockLines(ids));
  for (const std::string& id : ids) io.input.push_back(id);
  io.Type({"\r"});  // no empty line needed after the tenth
  RedeemIds(ctx);
  EXPECT_EQ(io.screen.find("CHIT ID #11"), std::string::npos);
  EXPECT_NE(io.screen.find("$25.00     $250.00\n\r"), std::string::npos);
  EXPECT_EQ(io.log.size(), 10u);
  EXPECT_EQ(io.log.back(), "[ Valid ID ] 3000009 $25");
  EXPECT_EQ(AccountOnDisk().balance, 255);
  EXPECT_EQ(AccountOnDisk().total, 255);
}

TEST_F(RedeemTest, TheCreditIsHeldBeforeTheNextWordReachesTheCaller) {
  // Any kit call may end the call; the leaving routine then saves what is in memory.
  std::vector<int32_t> balanceWhenShown;
  // Samples the balance in memory at the moment a YES row is printed. Crediting after the print
  // would record 5 and 15 here instead of 15 and 40.
  io.onPrint = [&](std::string_view text) {
    if (text.find(" YES") != std::string_view::npos)
      balanceWhenShown.push_back(ctx.account.record.balance);
  };
  io.Type({"1111111", "5555555", "", "\r"});
  RedeemIds(ctx);
  EXPECT_EQ(balanceWhenShown, (std::vector<int32_t>{15, 40}));
}

// A file the redemption needs that cannot be found says nothing about the caller's
// ID: it is never shown as NO, stays unspent, and the log names the file.
TEST_F(RedeemTest, AMissingFileLeavesTheIdUncheckedAndUnspent) {
  struct Case {
    const char* what;
    std::string id;
    std::function<void()> damage;
    const char* missing;  // in the log
    const char* shown;
    // Also selects the checks below: 5 is the opening balance, so it marks a case without credit.
    // In the last case the ID is found in the $25 stock although the $10 stock is gone, giving 5 +
    // 25 = 30, and the log must still name the missing file.
    int balance;
  } cases[] = {
      {"USED.ID's directory gone", "1111111", [&] { ctx.setup.DoorDir = File("GONE") + "\\"; },
       "USED.ID", "NOT CHECKED", 5},
      {"$10 stock gone", "1111111", [&] { std::filesystem::remove(File("ACTIVE10.DAT")); },
       "ACTIVE10.DAT", "NOT CHECKED", 5},
      {"$25 stock gone, ID not in the $10 one", "4444444",
       [&] { std::filesystem::remove(File("ACTIVE25.DAT")); }, "ACTIVE25.DAT", "NOT CHECKED", 5},
      {"$10 stock gone, ID in the $25 one", "4444444",
       [&] { std::filesystem::remove(File("ACTIVE10.DAT")); }, "ACTIVE10.DAT", "YES", 30},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so stock, account, setup and USED.ID are restored before the
    // next damage is done. The new setup record undoes the DoorDir change of the first case.
    SetUp();
    ctx.setup = shared::NewSetupRecord(dir.str());
    std::filesystem::remove(File("USED.ID"));
    io.screen.clear();
    io.log.clear();
    // Taken before the damage, to prove later that the stock was not marked.
    const std::string stock10 = ReadFile(File("ACTIVE10.DAT"));
    c.damage();
    io.Type({c.id, "", "\r"});
    RedeemIds(ctx);
    EXPECT_NE(io.screen.find(c.id + "        ****           " +
                             (c.balance == 5 ? "`bright yellow` " : " ") + c.shown),
              std::string::npos)
        << c.what << io.screen;
    // The backquote matters: "NOT CHECKED" also contains " NO", but only a refused row has the
    // colour code directly after it.
    EXPECT_EQ(io.screen.find(" NO`"), std::string::npos) << c.what;
    const bool told = io.screen.find("cannot be checked now") != std::string::npos &&
                      io.screen.find("tell the\n\r sysop") != std::string::npos;
    EXPECT_EQ(told, c.balance == 5) << c.what << io.screen;
    ASSERT_FALSE(io.log.empty()) << c.what;
    EXPECT_NE(io.log[0].find(c.missing), std::string::npos) << c.what << io.log[0];
    EXPECT_EQ(AccountOnDisk().balance, c.balance) << c.what;
    if (c.balance == 5) {
      EXPECT_NE(io.log.back().find("[Not checked] " + c.id), std::string::npos) << io.log.back();
      // The case that removes the $10 stock has no file left to compare.
      if (std::filesystem::exists(File("ACTIVE10.DAT"))) {
        EXPECT_EQ(ReadFile(File("ACTIVE10.DAT")), stock10) << c.what;
      }
    }
  }
}

TEST_F(RedeemTest, AFailedSaveIsReportedAndTheCreditKept) {
  // Holding the user file with deny-all makes the save inside RedeemIds fail while the redemption
  // itself goes through.
  platform::File holder;
  ASSERT_EQ(holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}),
            0);
  io.Type({"1111111", "", "\r", "\r"});
  RedeemIds(ctx);
  EXPECT_NE(io.screen.find("`bright red`Unable to access the user file.\n\r"), std::string::npos);
  EXPECT_EQ(ctx.account.record.balance, 15);
  // The hold has to end before the account is read back. The disk still has 5 while memory has 15,
  // and a later SaveAccount brings the two together.
  holder.Close();
  EXPECT_EQ(AccountOnDisk().balance, 5);
  EXPECT_TRUE(SaveAccount(ctx));
  EXPECT_EQ(AccountOnDisk().balance, 15);
}

TEST_F(RedeemTest, PlainCallersGetPlainHeaders) {
  control.AnsiCapable = false;
  io.Type({"1111111", "", "\r"});
  RedeemIds(ctx);
  EXPECT_TRUE(testing::IsPlainAscii(io.screen));
  EXPECT_NE(
      io.screen.find("\n\r                   IDs carefully. Press [ENTER] at a new line to STOP."
                     "\n\r                   " +
                     std::string(57, '=') + "\n\r\n\r"),
      std::string::npos);
  EXPECT_NE(
      io.screen.find("                        Testing the CHIT code(s) you have entered       "),
      std::string::npos);
}

TEST_F(RedeemTest, AnsiCallersGetFramedHeaders) {
  io.Type({"1111111", "", "\r"});
  RedeemIds(ctx);
  EXPECT_NE(io.screen.find("<CLS>\n\r`bright blue`        \xC9"), std::string::npos);
  // In code page 437 these bytes are the top left and bottom right corners of a double-line frame;
  // two of each mean that both headers, form and table, are framed completely.
  EXPECT_EQ(Count(io.screen, "\xC9"), 2);
  EXPECT_EQ(Count(io.screen, "\xBC"), 2);
}

// An account near the top of its range never wraps: the ID is left unspent for a later
// visit and the caller is told why.
TEST_F(RedeemTest, CreditThatWouldPassTheTopOfTheRangeLeavesTheIdUnspent) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t balance, total;
    bool credited;
  } cases[] = {
      {"balance at the top", kMax, 5, false},
      {"total at the top", 5, kMax, false},
      {"balance one short of room", kMax - kLargestIdValue + 1, 0, false},
      {"balance with just room", kMax - kLargestIdValue, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Puts the ID back in stock and clears USED.ID, so that what a case finds on disk was written
    // by its own run.
    WriteFile(File("ACTIVE10.DAT"), StockLines({"1111111"}));
    std::filesystem::remove(File("USED.ID"));
    LoadAccount(k.balance, k.total);
    io.screen.clear();
    io.log.clear();
    io.input.clear();
    io.Type({"1111111", "", "\r"});
    RedeemIds(ctx);
    if (k.credited) {
      EXPECT_EQ(AccountOnDisk().balance, k.balance + 10);
      EXPECT_EQ(ReadFile(File("ACTIVE10.DAT")), " *USED*\r\n");
    } else {
      EXPECT_EQ(AccountOnDisk().balance, k.balance);
      EXPECT_EQ(AccountOnDisk().total, k.total);
      EXPECT_EQ(ReadFile(File("ACTIVE10.DAT")), "1111111\r\n");
      // USED.ID may be absent or empty here; both mean that no ID was recorded as spent.
      EXPECT_EQ(std::filesystem::exists(File("USED.ID")) ? ReadFile(File("USED.ID")) : "", "");
      EXPECT_NE(io.screen.find("(your account holds all the credit it can)"), std::string::npos);
      ASSERT_EQ(io.log.size(), 1u);
      EXPECT_NE(io.log[0].find("[ Not used ] 1111111"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace veldc::door
