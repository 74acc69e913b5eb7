// The account editor's entries in the money ledger, and its view of a caller's entries,
// driven by keys from the Manager menu.

#include "setup/account_ledger.h"

#include <filesystem>

#include "setup/account_store.h"
#include "setup/ledger_window.h"
#include "setup_fixture.h"
#include "shared/account_record.h"
#include "shared/ledger_file.h"

namespace veldc::setup::testing {
namespace {

using shared::AccountRecord;
using shared::LedgerEntry;
using shared::LedgerKind;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

const KeyEvent kLedgerKey = CharKey('L');

// Leads from the start of the program to the open account list. The tests append their own keys
// and must also leave the list and the program again.
Keys AccountList() {
  return Keys()(kRight, 3)(kDown)(kEnter);
}

AccountRecord Account(const std::string& name, int32_t balance, int32_t total) {
  AccountRecord r;
  r.name = name;
  r.balance = balance;
  r.total = total;
  return r;
}

// The stamp taken from the clock is replaced by a fixed one, so the window's lines can be compared
// as whole text: these values show as "03-04-26 05:06", followed by the 2 passed here.
LedgerEntry Entry(LedgerKind kind, const std::string& name, int32_t amount, int32_t balance,
                  int32_t total, const std::string& reference) {
  LedgerEntry e = shared::StampedLedgerEntry(kind, name, 2);
  e.year = 2026, e.month = 3, e.day = 4, e.hour = 5, e.minute = 6;
  e.amount = amount;
  e.balanceAfter = balance;
  e.totalAfter = total;
  e.reference = reference;
  return e;
}

// Runs the whole setup program on a directory of its own. The helpers write and read the account
// and ledger files there directly, so a test can prepare them before a run and judge them after it
// without the editor's help.
class AccountLedgerRun : public SetupRun {
 protected:
  void SetUp() override {
    SetupRun::SetUp();
    // The record names the test's directory as the door directory, which is where the editor then
    // finds the files that the helpers write.
    shared::SetupRecord r = shared::NewSetupRecord(dir.str());
    r.Image = r.Encode();
    WriteRecord(r);
  }
  // Replaces the whole file with the records back to back, so the order in the vector is the order
  // in the list. An empty vector leaves an empty file.
  void WriteAccounts(const std::vector<AccountRecord>& records) const {
    std::string bytes;
    for (const AccountRecord& r : records) {
      auto image = r.Encode();
      bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    WriteFile(dir / "VELDCHIT.USR", bytes);
  }
  std::vector<AccountRecord> Accounts() const {
    const std::string bytes = ReadFile(dir / "VELDCHIT.USR");
    std::vector<AccountRecord> out;
    // The bound is checked before a record is decoded, so an empty file gives no records and a
    // tail shorter than one record is left out.
    for (size_t at = 0; at + AccountRecord::kSize <= bytes.size(); at += AccountRecord::kSize)
      out.push_back(AccountRecord::Decode(std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(bytes.data()) + at, AccountRecord::kSize)));
    return out;
  }
  // Meant for an undamaged ledger, as a reported problem fails the test. Cases that expect no
  // entries start with the file removed, so the read must also succeed when the editor made no
  // ledger. The checks are EXPECT because a fatal assertion cannot stand in a function that
  // returns a value.
  shared::LedgerContents Ledger() const {
    shared::LedgerContents contents;
    std::string error;
    EXPECT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), dir / "VELDCHIT.LED", &contents, &error))
        << error;
    EXPECT_TRUE(contents.problems.empty());
    return contents;
  }
  void AppendToLedger(const std::vector<LedgerEntry>& entries) const {
    std::string error;
    ASSERT_TRUE(shared::AppendLedgerEntries(shared::PlainLedgerOpener(), dir / "VELDCHIT.LED",
                                            entries, &error))
        << error;
  }
};

TEST_F(AccountLedgerRun, EveryChangeTheEditorSavesHasItsEntryAndNoneOther) {
  // The amount is the change of the balance, not the new balance: 7 to 77 gives 70, and a change
  // of the total alone gives 0. A removal takes off what was left, -5 for Caller A, with balance
  // and total 0 after it.
  struct Expected {
    LedgerKind kind;
    const char* name;
    int32_t amount, balance, total;
  };
  struct Case {
    const char* what;
    // The form has name, total and balance from top to bottom, so two steps down reach the
    // balance. In "marked twice" the second Del takes the mark off again, so the Y that follows
    // removes nothing.
    Keys keys;  // from the list with Caller A ($5 of $20) and Caller B ($7 of $9)
    // In ledger order. A changed name gives two entries, -5 under the old name and then 5 under
    // the new one, so the money in the books as a whole stays the same.
    std::vector<Expected> entries;
  } cases[] = {
      {"the balance of the second",
       Keys()(kDown)(kEnter)(kDown, 2)(kEnter).Type("77")(kEnter)(kEsc),
       {{LedgerKind::kSysopEdit, "Caller B", 70, 77, 9}}},
      {"the total alone",
       Keys()(kEnter)(kDown)(kEnter).Type("30")(kEnter)(kEsc),
       {{LedgerKind::kSysopEdit, "Caller A", 0, 5, 30}}},
      {"a form left unchanged",
       Keys()(kEnter)(kEsc)(kDown)(kEnter)(kDown)(kEnter)(kEnter)(kEsc),
       {}},
      {"a new name: the old account goes, the new one comes",
       Keys()(kEnter)(kEnter).Type("Caller C")(kEnter)(kEsc),
       {{LedgerKind::kAccountRemoved, "Caller A", -5, 0, 0},
        {LedgerKind::kAccountAdded, "Caller C", 5, 5, 20}}},
      {"an account added",
       Keys()(kIns)(kEnter)
           .Type("New One")(kEnter)(kDown)(kEnter)
           .Type("12")(kEnter)(kDown)(kEnter)
           .Type("8")(kEnter)(kEsc),
       {{LedgerKind::kAccountAdded, "New One", 8, 8, 12}}},
      {"Ins left without a name", Keys()(kIns)(kEsc), {}},
      {"marked and dropped",
       Keys()(kDel)(kDown)(kDel)(kEsc)(KeyEvent{false, 'Y'}),
       {{LedgerKind::kAccountRemoved, "Caller A", -5, 0, 0},
        {LedgerKind::kAccountRemoved, "Caller B", -7, 0, 0}}},
      {"marked and kept", Keys()(kDel)(kEsc)(KeyEvent{false, 'N'}), {}},
      {"marked twice and dropped", Keys()(kDel)(kDel)(kEsc)(KeyEvent{false, 'Y'}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, and the expected entries are counted from an empty ledger.
    std::filesystem::remove(dir / "VELDCHIT.LED");
    WriteAccounts({Account("Caller A", 5, 20), Account("Caller B", 7, 9)});
    Keys keys = AccountList();
    for (KeyEvent k : c.keys.keys()) keys(k);
    // Leaving without saving concerns the setup record. The account changes must be on disk
    // already, since the editor stores them itself.
    keys(kEsc).ExitWithoutSave();
    Run(keys);
    // A key left over would mean that a window or question did not open or close where the case
    // supposes it.
    EXPECT_EQ(backend->KeysLeft(), 0u);
    const shared::LedgerContents ledger = Ledger();
    // Fatal, because the loop below indexes the ledger by the number of expected entries.
    ASSERT_EQ(ledger.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const LedgerEntry& e = ledger.entries[i].entry;
      EXPECT_EQ(e.kind, c.entries[i].kind) << i;
      EXPECT_EQ(e.callerName, c.entries[i].name) << i;
      EXPECT_EQ(e.amount, c.entries[i].amount) << i;
      EXPECT_EQ(e.balanceAfter, c.entries[i].balance) << i;
      EXPECT_EQ(e.totalAfter, c.entries[i].total) << i;
      // The editor's entries carry node 0. The time comes from the clock, so the year is only
      // checked for having been filled in.
      EXPECT_EQ(e.node, 0) << i;
      EXPECT_NE(e.year, 0) << i;
    }
  }
}

// Plays the sysop's form and a door against each other without keys: the record is read, changed
// on disk behind the form's back, then updated with the old copy as `before`. The entry must start
// from the $15 in the file, not from the $5 the form had shown.
TEST_F(AccountLedgerRun, AnEditOfABalanceADoorChangedMeanwhileRecordsTheChangeFromThere) {
  WriteAccounts({Account("Caller A", 5, 20)});
  AppendToLedger({Entry(LedgerKind::kRedeem, "Caller A", 5, 5, 20, "1000001")});
  AccountStore store(dir / "VELDCHIT.USR");
  AccountLedger ledger(dir / "VELDCHIT.LED");
  AccountRecord before;
  ASSERT_EQ(store.Read(0, &before), 0);
  // A door credits $10 while the sysop has the form open.
  WriteAccounts({Account("Caller A", 15, 30)});
  AppendToLedger({Entry(LedgerKind::kRedeem, "Caller A", 10, 15, 30, "1000002")});
  // Only the balance differs from `before`, so the update may change only that. The total of 30
  // written by the door has to survive, although this copy still says 20.
  AccountRecord after = before;
  after.balance = 40;
  AccountRecord previous, stored;
  // `previous` receives the record as the update found it, 15 of 30, and `stored` what it wrote,
  // 40 of 30. The ledger entry is made from this pair.
  ASSERT_EQ(store.Update(0, before, after, &previous, &stored), 0);
  std::string error;
  ASSERT_TRUE(ledger.RecordEdit(previous, stored, &error)) << error;
  const shared::LedgerContents contents = Ledger();
  ASSERT_EQ(contents.entries.size(), 3u);
  int64_t sum = 0;
  for (const auto& n : contents.entries) sum += n.entry.amount;
  // 40 - 15 = 25. Counting from the form's old balance would give 35, and the sum 5 + 10 + 35 = 50
  // would no longer match the account's 40.
  EXPECT_EQ(contents.entries[2].entry.amount, 25);
  EXPECT_EQ(sum, 40);
  EXPECT_EQ(contents.entries[2].entry.totalAfter, 30);
}

// A ledger the editor cannot add to: the account is saved all the same, and the sysop
// is told which change has no entry.
TEST_F(AccountLedgerRun, ALedgerThatCannotBeWrittenIsToldAndTheAccountIsKept) {
  struct Case {
    const char* what;
    Keys keys;
    const char* told;
  } cases[] = {
      {"an edit", Keys()(kEnter)(kDown, 2)(kEnter).Type("77")(kEnter)(kEsc),
       "Account saved, but no ledger entry was added for it:"},
      {"an addition", Keys()(kIns)(kEnter).Type("New One")(kEnter)(kEsc),
       "Account saved, but no ledger entry was added for it:"},
      {"a removal", Keys()(kDel)(kEsc)(KeyEvent{false, 'Y'}),
       "1 accounts removed, but the ledger has no entries for them:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAccounts({Account("Caller A", 5, 20)});
    // Written anew for each case. It makes the append fail, and comparing it afterwards shows that
    // a foreign file keeps its bytes.
    WriteFile(dir / "VELDCHIT.LED", "not a ledger at all, but somebody's notes\r\n");
    Keys keys = AccountList();
    for (KeyEvent k : c.keys.keys()) keys(k);
    // Frame n is the screen after n keys, so the number of keys sent so far picks the frame in
    // which the message is up, before the next key takes it away.
    const size_t told = keys.keys().size();
    // The x only answers the failure message and must not reach the list.
    keys(KeyEvent{false, 'x'})(kEsc).ExitWithoutSave();
    Run(keys);
    const auto& f = backend->frames().at(told);
    // The message stands on two rows, what happened and why, joined here for the search.
    const std::string box = f.Text(1, 10, 80) + f.Text(1, 11, 80);
    EXPECT_NE(box.find(c.told), std::string::npos) << box;
    EXPECT_NE(box.find("is not a ledger; nothing was added"), std::string::npos) << box;
    EXPECT_EQ(ReadFile(dir / "VELDCHIT.LED"), "not a ledger at all, but somebody's notes\r\n");
    const std::vector<AccountRecord> accounts = Accounts();
    // The three changes stay in the account file although none has an entry: the new balance, the
    // added record behind Caller A, and the file without the removed one.
    if (std::string(c.what) == "an edit") {
      ASSERT_EQ(accounts.size(), 1u);
      EXPECT_EQ(accounts[0].balance, 77);
    } else if (std::string(c.what) == "an addition") {
      ASSERT_EQ(accounts.size(), 2u);
      EXPECT_EQ(accounts[1].name, "New One");
    } else {
      EXPECT_TRUE(accounts.empty());
    }
  }
}

TEST_F(AccountLedgerRun, TheLedgerKeyShowsTheCallersEntriesAndTheDamagedOnes) {
  WriteAccounts({Account("Other Caller", 0, 0), Account("Jane Sample", 15, 35)});
  AppendToLedger({Entry(LedgerKind::kRedeem, "Jane Sample", 10, 10, 10, "1000001"),
                  Entry(LedgerKind::kRedeem, "Other Caller", 25, 25, 25, "2500001"),
                  Entry(LedgerKind::kRedeem, "Jane Sample", 25, 35, 35, "2500002"),
                  Entry(LedgerKind::kPurchase, "Jane Sample", -20, 15, 35,
                        "Level 50 for a year, with the file area")});
  // The second entry's check sum no longer matches.
  std::string bytes = ReadFile(dir / "VELDCHIT.LED");
  // Flipping one bit surely changes the byte and keeps the file's length, so the entries behind it
  // can still be read.
  bytes[32 + 128 + 60] ^= 0x20;
  WriteFile(dir / "VELDCHIT.LED", bytes);

  Keys keys = AccountList();
  // Jane Sample is the second record, so the list has to move down before the ledger key.
  keys(kDown)(kLedgerKey);
  const size_t shown = keys.keys().size();
  keys(kEsc);
  const size_t back = keys.keys().size();
  keys(kEsc).ExitWithoutSave();
  Run(keys);
  const auto& f = backend->frames().at(shown);
  EXPECT_NE(f.Text(1, 3, 80).find("Ledger of Jane Sample"), std::string::npos) << f.Text(1, 3, 80);
  // Entry 2 was written for Other Caller, yet it appears in Jane's window, by number and without
  // its amount. It does not count in the sums: Jane's own entries give 10 + 25 - 20 = 15, and the
  // total is 10 + 25 = 35, as a purchase does not lower it.
  const std::string lines[] = {
      "03-04-26 05:06   2 redeem          1000001                $10.00    $10.00",
      "Entry 2: damaged: its check sum does not match",
      "03-04-26 05:06   2 redeem          2500002                $25.00    $35.00",
      "03-04-26 05:06   2 purchase        Level 50 for a year   -$20.00    $15.00",
  };
  // The entries start at column 4 of row 6, one to a row, which puts the damaged one on row 7.
  for (int i = 0; i < 4; ++i) {
    const std::string want = lines[i];
    EXPECT_EQ(f.Text(4, 6 + i, static_cast<int>(want.size())), want) << i;
  }
  EXPECT_EQ(f.At(4, 7).attribute, console::Attribute(console::kLightRed, console::kBlack));
  // Row 10 is empty: four lines and no fifth.
  EXPECT_EQ(f.Text(4, 10, 10), std::string(10, ' '));
  EXPECT_NE(f.Text(1, 21, 80).find("Ledger $15.00 (total $35.00)   Account $15.00 (total $35.00)"
                                   "   agree"),
            std::string::npos)
      << f.Text(1, 21, 80);
  EXPECT_NE(f.Text(1, 24, 80).find("[ESC] Back"), std::string::npos);
  // Esc puts the list back as it was, help line included.
  const auto& list = backend->frames().at(back);
  EXPECT_NE(list.Text(1, 24, 80).find("[L] Ledger"), std::string::npos) << list.Text(1, 24, 80);
  EXPECT_EQ(list.Text(16, 7, 11), "Jane Sample");
  EXPECT_EQ(list.Text(1, 3, 80).find("Ledger of"), std::string::npos);
}

TEST_F(AccountLedgerRun, TheLedgerWindowScrollsAndTellsADisagreement) {
  // Twenty entries of $1 bring the books to 20 of 20. The account's total agrees with that, so its
  // balance of 99 alone must be enough for DISAGREE.
  WriteAccounts({Account("Jane Sample", 99, 20)});
  std::vector<LedgerEntry> entries;
  for (int i = 1; i <= 20; ++i)
    entries.push_back(
        Entry(LedgerKind::kRedeem, "Jane Sample", 1, i, i, std::to_string(1000000 + i)));
  AppendToLedger(entries);
  // The window holds 14 entries, so the newest page runs from 1000007 to 1000020. Page Down from
  // Home would begin at 1000015 but stops at 1000007, the last full page, and Down at the end
  // moves nothing for the same reason.
  struct Case {
    const char* what;
    Keys keys;
    const char* firstId;  // on the window's first line
  } cases[] = {
      {"the newest page first", Keys(), "1000007"},
      {"Home", Keys()(kHome), "1000001"},
      {"Up from the end", Keys()(kUp, 2), "1000005"},
      {"Down past the end stays", Keys()(kDown), "1000007"},
      {"Page Up, then Page Down",
       Keys()(ExtendedKey(console::scan::kPageUp))(ExtendedKey(console::scan::kPageDown)),
       "1000007"},
      {"Home, then Page Down", Keys()(kHome)(ExtendedKey(console::scan::kPageDown)), "1000007"},
      {"Home, then Down", Keys()(kHome)(kDown), "1000002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keys keys = AccountList();
    keys(kLedgerKey);
    for (KeyEvent k : c.keys.keys()) keys(k);
    const size_t at = keys.keys().size();
    keys(kEsc)(kEsc).ExitWithoutSave();
    Run(keys);
    const auto& f = backend->frames().at(at);
    // The reference begins 35 characters into a line, and lines start at column 4, hence column
    // 39.
    EXPECT_EQ(f.Text(39, 6, 7), c.firstId) << f.Text(4, 6, 74);
    EXPECT_NE(f.Text(1, 21, 80).find("Account $99.00 (total $20.00)   DISAGREE"), std::string::npos)
        << f.Text(1, 21, 80);
  }
}

// Books that disagree with the account (an account from before the ledger, an entry
// that was lost) are settled from the window, after a question, with one sysop entry.
TEST_F(AccountLedgerRun, RInTheWindowSettlesBooksThatDisagree) {
  // The settling amount is the account's balance less that of the books: 50 - 0 = 50 without
  // entries, and 50 - 70 = -20 where a purchase is missing. Both Y and y count as yes.
  struct Case {
    const char* what;
    std::vector<LedgerEntry> before;
    KeyEvent answer;
    int32_t settled;  // the settling entry's amount; 0: none added
  } cases[] = {
      {"an account from before the ledger", {}, KeyEvent{false, 'Y'}, 50},
      {"a lost purchase entry",
       {Entry(LedgerKind::kRedeem, "Jane Sample", 70, 70, 70, "2500001")},
       KeyEvent{false, 'y'},
       -20},
      {"answered no", {}, KeyEvent{false, 'N'}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "VELDCHIT.LED");
    if (!c.before.empty()) AppendToLedger(c.before);
    WriteAccounts({Account("Jane Sample", 50, 70)});
    Keys keys = AccountList();
    keys(kLedgerKey);
    const size_t shown = keys.keys().size();
    keys(CharKey('r'))(c.answer);
    // The frame after the answer shows the ledger window again, with its sums and help line
    // brought up to date.
    const size_t after = keys.keys().size();
    keys(kEsc)(kEsc).ExitWithoutSave();
    Run(keys);
    EXPECT_EQ(backend->KeysLeft(), 0u);
    EXPECT_NE(backend->frames().at(shown).Text(1, 24, 80).find("[R] Settle the books"),
              std::string::npos);
    const auto& f = backend->frames().at(after);
    shared::LedgerContents ledger;
    std::string error;
    ASSERT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), dir / "VELDCHIT.LED", &ledger, &error));
    // After a no the ledger keeps its entries, the window still tells the disagreement, and the
    // checks of a new entry do not apply.
    if (c.settled == 0) {
      EXPECT_EQ(ledger.entries.size(), c.before.size());
      EXPECT_NE(f.Text(1, 21, 80).find("DISAGREE"), std::string::npos) << f.Text(1, 21, 80);
      continue;
    }
    // Checked before `back()`, which needs at least one entry.
    ASSERT_EQ(ledger.entries.size(), c.before.size() + 1);
    const LedgerEntry& e = ledger.entries.back().entry;
    EXPECT_EQ(e.kind, LedgerKind::kSysopEdit);
    EXPECT_EQ(e.amount, c.settled);
    EXPECT_EQ(e.balanceAfter, 50);
    EXPECT_EQ(e.totalAfter, 70);
    EXPECT_EQ(e.reference, "books settled");
    EXPECT_NE(f.Text(1, 21, 80).find("Ledger $50.00 (total $70.00)   Account $50.00 (total "
                                     "$70.00)   agree"),
              std::string::npos)
        << f.Text(1, 21, 80);
    EXPECT_EQ(f.Text(1, 24, 80).find("[R]"), std::string::npos);  // nothing left to settle
    // Settling corrects the books to fit the account, never the other way round.
    EXPECT_EQ(Accounts().at(0).balance, 50);
    // Where vdcutil is built, its report must also end with status 0 on the settled books.
    // Elsewhere this step is passed over.
    if (veldc::testing::Exists(veldc::testing::BinPath("vdcutil"))) {
      veldc::testing::ProcessOptions o;
      o.setEnv["VELDC"] = dir.str();
      const veldc::testing::ProcessResult books =
          veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", o);
      EXPECT_EQ(books.exitStatus, 0) << books.output << books.errors;
    }
  }
}

// Two runs: a caller without entries still gets the window, with a line saying so, while an empty
// list has no caller to show and the key opens nothing.
TEST_F(AccountLedgerRun, ACallerWithoutEntriesAndAnEmptyListShowNoLedger) {
  WriteAccounts({Account("Jane Sample", 0, 0)});
  Keys keys = AccountList();
  keys(kLedgerKey);
  const size_t shown = keys.keys().size();
  keys(kEsc)(kEsc).ExitWithoutSave();
  Run(keys);
  EXPECT_EQ(backend->frames().at(shown).Text(4, 6, 34), "No ledger entries for this caller.");
  EXPECT_FALSE(std::filesystem::exists(dir / "VELDCHIT.LED"));  // reading makes nothing

  WriteAccounts({});
  Keys empty = AccountList();
  empty(kLedgerKey);
  const size_t after = empty.keys().size();
  // One Esc fewer than in the run above, as there is no ledger window to close.
  empty(kEsc).ExitWithoutSave();
  Run(empty);
  EXPECT_EQ(backend->frames().at(after).Text(1, 3, 80).find("Ledger of"), std::string::npos);
  EXPECT_EQ(backend->KeysLeft(), 0u);
}

}  // namespace
}  // namespace veldc::setup::testing
