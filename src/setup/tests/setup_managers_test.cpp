// The option list and the account list driven by keys from the Manager menu, and the
// files they leave.

#include <filesystem>

#include "setup/text_format.h"
#include "setup_fixture.h"
#include "shared/access_option.h"
#include "shared/account_record.h"

namespace veldc::setup::testing {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// This and kAccount below are the record sizes of ACCESS.DAT and VELDCHIT.USR in bytes. The tests
// read both files as records back to back with no header, so a size that differs from what Encode
// gives would shift every record after the first.
constexpr size_t kOption = 103;
constexpr size_t kAccount = 46;

// Four keys, so the list is first seen in frame 4; AccountList needs one more, so its list is
// first seen in frame 5. Tests that give a frame number outright depend on these counts.
Keys OptionList() {
  return Keys()(kRight, 3)(kEnter);
}
Keys AccountList() {
  return Keys()(kRight, 3)(kDown)(kEnter);
}

// Starts each test with a fresh setup record on disk, then reads the two data files straight from
// their bytes instead of through the setup. The lists write these files themselves, apart from the
// setup record, so the tests can end with ExitWithoutSave and still find the changes on disk.
class SetupManagers : public SetupRun {
 protected:
  void SetUp() override {
    // The base goes first because it points VELDF at the temporary directory. If WriteRecord fails
    // its assertion here, GoogleTest does not run the test body.
    SetupRun::SetUp();
    shared::SetupRecord r = shared::NewSetupRecord(dir.str());
    r.Image = r.Encode();
    WriteRecord(r);
  }
  // Slots count from 1 as on the screen, so slot 2 starts at byte 103. The file length is not
  // checked here: a caller has to know that the slot is there, as the test of the edited slot does
  // by asserting the size first.
  shared::AccessOption OptionAt(int slot) const {
    const std::string bytes = ReadFile(dir / "ACCESS.DAT");
    return shared::AccessOption::Decode(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + (slot - 1) * kOption, kOption));
  }
  std::vector<shared::AccountRecord> Accounts() const {
    const std::string bytes = ReadFile(dir / "VELDCHIT.USR");
    std::vector<shared::AccountRecord> out;
    // A tail shorter than one record is left out: 100 bytes give the records at 0 and 46, and the
    // last 8 bytes are ignored.
    for (size_t at = 0; at + kAccount <= bytes.size(); at += kAccount)
      out.push_back(shared::AccountRecord::Decode(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + at, kAccount)));
    return out;
  }
  // Name, balance and total all follow from the index, and total is 100 higher than balance, so a
  // record in the wrong place or two exchanged columns show up in a comparison.
  void WriteAccounts(int n) const {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
      shared::AccountRecord r;
      r.name = "Caller " + std::to_string(i);
      r.balance = i;
      r.total = 100 + i;
      auto image = r.Encode();
      bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    WriteFile(dir / "VELDCHIT.USR", bytes);
  }
  // Frame n is the screen after the first n keys, while key n, counted from 0, is awaited. A test
  // therefore takes keys.keys().size() before it adds the next key and uses that as the index. A
  // run that ended too early makes at() throw.
  const console::ScriptedBackend::Frame& FrameAt(size_t keyIndex) const {
    return backend->frames().at(keyIndex);
  }
};

TEST_F(SetupManagers, NewInstallationGetsTenEmptySlots) {
  Keys keys = OptionList();
  keys(KeyEvent{false, 'S'})(kUp)(kEsc).ExitWithoutSave();
  Run(keys);
  // Opening the list is enough to create the file with ten zeroed records, 1030 bytes, though no
  // slot was edited and the setup was left without saving.
  EXPECT_EQ(ReadFile(dir / "ACCESS.DAT"), std::string(10 * kOption, '\0'));
  const auto& f = FrameAt(4);  // the S, typed in the list
  for (int slot = 1; slot <= 10; ++slot)
    EXPECT_EQ(f.Text(37, 4 + slot, 20),
              Format("%-20s", ("NOT USED " + std::to_string(slot)).c_str()));
  // Yellow on blue is the highlighted slot, yellow on black one that is not highlighted.
  EXPECT_EQ(f.At(37, 5).attribute, console::Attribute(console::kYellow, console::kBlue));
  EXPECT_EQ(f.At(37, 6).attribute, console::Attribute(console::kYellow, console::kBlack));
  // Neither S nor Up on the first slot changed anything.
  EXPECT_EQ(FrameAt(5).At(37, 5).attribute, console::Attribute(console::kYellow, console::kBlue));
}

TEST_F(SetupManagers, AnEditedSlotIsStoredAndDelKeepsItsValues) {
  Keys keys = OptionList();
  keys(kDown)(kEnter);                                   // slot 2
  keys(kEnter).Type("Level 35, 60 min/day")(kEnter);     // Desc
  keys(kDown)(kEnter).Type("35")(kEnter);                // Sec
  // Enter toggles the flag under the cursor. The first Enter opens the field, the second sets flag
  // 1, two steps right and another Enter set flag 3, and Esc leaves the field.
  keys(kDown)(kEnter)(kEnter)(kRight, 2)(kEnter)(kEsc);  // Flag A: X-X-----
  keys(kDown, 4)(kEnter).Type("25")(kEnter);             // Cost
  const size_t flagsShown = keys.keys().size();
  keys(KeyEvent{false, 'x'})(kEsc);
  const size_t labelShown = keys.keys().size();
  keys(KeyEvent{false, 'x'})(kDel);
  const size_t deleted = keys.keys().size();
  keys(KeyEvent{false, 'x'})(kEsc).ExitWithoutSave();
  Run(keys);

  EXPECT_EQ(FrameAt(flagsShown).Text(24, 10, 8), "X-X-----");
  EXPECT_EQ(FrameAt(labelShown).Text(37, 6, 20), Format("%-20s", "USED 2"));
  // The label's spelling tells how the slot became empty: "Not Used" after Del, "NOT Used" after
  // the editor was left with nothing entered, "NOT USED" in a newly made file.
  EXPECT_EQ(FrameAt(deleted).Text(37, 6, 20), Format("%-20s", "Not Used 2"));
  ASSERT_EQ(ReadFile(dir / "ACCESS.DAT").size(), 10 * kOption);
  const shared::AccessOption o = OptionAt(2);
  // Del clears only the description of the values checked here; security, flags and cost stay in
  // the record.
  EXPECT_EQ(o.Description, "");
  // The first flag is the lowest bit, so X-X----- is 1 + 4 = 5.
  EXPECT_EQ(o.FlagSettings[0], 5);
  EXPECT_EQ(o.NewSecurity, 35);
  EXPECT_EQ(o.Cost, 25);
  EXPECT_EQ(ReadFile(dir / "ACCESS.DAT").substr(0, kOption), std::string(kOption, '\0'));
}

TEST_F(SetupManagers, EnterAndEscAtOnceRewritesTheSlotUnchanged) {
  shared::AccessOption used;
  used.Description = "Kept";
  used.Cost = 9;
  auto image = used.Encode();
  // The file starts with a single record, so the size check at the end also shows that a short
  // file is filled up to ten slots.
  WriteFile(dir / "ACCESS.DAT",
            std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  Keys keys = OptionList();
  keys(kEnter)(kEsc)(kDown)(kEnter)(kEsc);
  const size_t shown = keys.keys().size();
  keys(KeyEvent{false, 'x'})(kEsc).ExitWithoutSave();
  Run(keys);
  EXPECT_EQ(FrameAt(shown).Text(37, 5, 6), "USED 1");
  EXPECT_EQ(FrameAt(shown).Text(37, 6, 10), "NOT Used 2");
  EXPECT_EQ(ReadFile(dir / "ACCESS.DAT").substr(0, kOption),
            std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  EXPECT_EQ(ReadFile(dir / "ACCESS.DAT").size(), 10 * kOption);
}

TEST_F(SetupManagers, SixteenAccountsPageByPage) {
  WriteAccounts(16);
  const uint8_t current = console::Attribute(console::kBlue, console::kLightGrey);
  // The list shows 15 records on rows 6 to 20. Up at the top row scrolls by one: after End, 14
  // steps reach Caller 1 on row 6 and the 15th brings in Caller 0. Down at the bottom row turns
  // the page instead, so record 15 then stands alone on row 6. The space after "Caller 1" keeps it
  // from matching Caller 10 to 15.
  struct Case {
    const char* what;
    Keys keys;
    const char* topName;  // on area row 1 (screen row 6)
    int currentRow;       // screen row of the highlighted line
  } cases[] = {
      {"End", Keys()(kEnd), "Caller 1 ", 20},
      {"End, then Up fifteen times", Keys()(kEnd)(kUp, 15), "Caller 0 ", 6},
      {"Down from record 14", Keys()(kDown, 15), "Caller 15", 6},
      {"Up at record 0 does nothing", Keys()(kUp), "Caller 0 ", 6},
      {"Down past the last does nothing", Keys()(kEnd)(kDown), "Caller 1 ", 20},
      {"Home", Keys()(kDown, 15)(kHome), "Caller 0 ", 6},
  };
  for (const Case& c : cases) {
    Keys keys = AccountList();
    for (KeyEvent k : c.keys.keys()) keys(k);
    const size_t at = keys.keys().size();
    keys(KeyEvent{false, 'x'})(kEsc).ExitWithoutSave();
    Run(keys);
    const auto& f = FrameAt(at);
    EXPECT_EQ(f.Text(16, 6, 9), c.topName) << c.what;
    EXPECT_EQ(f.At(12, c.currentRow).attribute, current) << c.what;
    // The remaining rows are checked too, so a highlight left behind by a move or a page change is
    // caught.
    for (int row = 6; row <= 20; ++row) {
      if (row == c.currentRow) continue;
      EXPECT_NE(f.At(12, row).attribute, current) << c.what << " row " << row;
    }
  }
  // The line's layout.
  Run(AccountList()(KeyEvent{false, 'x'})(kEsc).ExitWithoutSave());
  // Row 7 holds the second record. The total comes before the balance, and the blank in the second
  // column is where a deletion mark would stand.
  EXPECT_EQ(FrameAt(5).Text(12, 7, 56),
            Format(" %c  %-35s   %-5ld    %-5ld", ' ', "Caller 1", 101L, 1L));
  EXPECT_EQ(Accounts().size(), 16u);
}

TEST_F(SetupManagers, MarkedAccountsGoOnYesAndStayUnmarkedOnNo) {
  struct Case {
    KeyEvent answer;
    std::vector<std::string> names;
  } cases[] = {
      {KeyEvent{false, 'Y'}, {"Caller 0", "Caller 2", "Caller 3", "Caller 5"}},
      {KeyEvent{false, 'N'},
       {"Caller 0", "Caller 1", "Caller 2", "Caller 3", "Caller 4", "Caller 5"}},
  };
  for (const Case& c : cases) {
    // Written anew for each answer, because Yes removes two records from the file.
    WriteAccounts(6);
    Keys keys = AccountList();
    // Del leaves the highlight where it is, so three steps down from record 2 reach record 5.
    keys(kDown)(kDel)(kDown, 3)(kDel);  // records 2 and 5
    const size_t marked = keys.keys().size();
    keys(KeyEvent{false, 'x'})(kEsc)(c.answer).ExitWithoutSave();
    Run(keys);
    EXPECT_EQ(FrameAt(marked).Text(12, 7, 2), " \xFE");
    EXPECT_EQ(FrameAt(marked).Text(12, 8, 2), "  ");
    std::vector<std::string> names;
    for (const shared::AccountRecord& r : Accounts()) {
      names.push_back(r.name);
      // Holds for both answers: No keeps the records but must also clear their marks in the file.
      EXPECT_EQ(r.deleteMark, 0) << r.name;
    }
    EXPECT_EQ(names, c.names);
    EXPECT_FALSE(std::filesystem::exists(dir / "USER.TMP"));
  }
}

TEST_F(SetupManagers, EditsAndAdditionsAreOnDiskAtOnce) {
  WriteAccounts(2);
  Keys keys = AccountList();
  // The typed 77 replaces the old balance of 1, and the total of 101 must not follow it.
  keys(kDown)(kEnter)(kDown, 2)(kEnter).Type("77")(kEnter)(kEsc);  // balance of record 2
  keys(kIns)(kEsc);                                                // nothing typed: no record
  keys(kIns)(kEnter).Type(std::string(36, 'n'))(kEnter)(kEsc);     // a 36th character is refused
  keys(kEsc).ExitWithoutSave();
  Run(keys);
  const std::vector<shared::AccountRecord> a = Accounts();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].balance, 77);
  EXPECT_EQ(a[1].total, 101);
  EXPECT_EQ(a[2].name, std::string(35, 'n'));
  EXPECT_EQ(a[2].balance, 0);
}

// The record editor's own help line covers all of row 24; the list's comes back whole.
TEST_F(SetupManagers, TheListsHelpLineComesBackWholeAfterTheRecordEditor) {
  WriteAccounts(2);
  Keys keys = AccountList();
  const size_t listed = keys.keys().size();
  keys(kEnter)(kEnter)(kEsc)(kEsc);  // into a name and out, out of the editor
  const size_t back = keys.keys().size();
  keys(kEsc).ExitWithoutSave();
  Run(keys);
  const std::string line = "[ESC] Exit   [Enter] Edit    [DEL] Delete   [INS] Add New   [L] Ledger";
  EXPECT_EQ(backend->frames().at(listed).Text(1, 24, 80),
            backend->frames().at(back).Text(1, 24, 80));
  EXPECT_NE(backend->frames().at(back).Text(1, 24, 80).find(line), std::string::npos)
      << backend->frames().at(back).Text(1, 24, 80);
}

TEST_F(SetupManagers, DelTwiceStillRewritesAndKeepsEveryRecord) {
  WriteAccounts(3);
  const std::string before = ReadFile(dir / "VELDCHIT.USR");
  // The second Del takes the mark off again, yet leaving the list still asks, and Yes rewrites the
  // file with the same bytes.
  Run(AccountList()(kDel)(kDel)(kEsc)(KeyEvent{false, 'Y'}).ExitWithoutSave());
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.USR"), before);
  EXPECT_EQ(backend->KeysLeft(), 0u);  // the question was asked and answered
}

TEST_F(SetupManagers, AnAccountFileThatCannotBeRewrittenStaysAsItWas) {
  WriteAccounts(3);
  // A directory of that name cannot be opened as a file for writing, so the rewrite fails before
  // VELDCHIT.USR is replaced.
  std::filesystem::create_directory(dir / "USER.TMP");  // in the way
  const std::string before = ReadFile(dir / "VELDCHIT.USR");
  Keys keys = AccountList();
  keys(kDel)(kEsc)(KeyEvent{false, 'Y'});
  const size_t told = keys.keys().size();
  keys(KeyEvent{false, 'x'}).ExitWithoutSave();
  Run(keys);
  EXPECT_NE(FrameAt(told).Text(1, 10, 80).find("VELDCHIT.USR is unchanged"), std::string::npos)
      << FrameAt(told).Text(1, 10, 80);
  // The mark that was set stays until the sysop leaves a list that can rewrite the file.
  std::string after = ReadFile(dir / "VELDCHIT.USR");
  // Asserted before the substr calls, which throw if the start lies past the end of the string.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(kAccount), before.substr(kAccount));
  // Bytes 44 and 45 of the first record are left out of the comparison, since the mark set by Del
  // may still be there; the rest of the file must be the same.
  EXPECT_EQ(after.substr(0, 44), before.substr(0, 44));
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

TEST_F(SetupManagers, ADoorDirectoryThatLeadsNowhereIsToldAndNothingIsMade) {
  shared::SetupRecord r = shared::NewSetupRecord(dir.str());
  r.Image = r.Encode();
  WriteRecord(r);
  // Typed into the Paths form: a saved one that leads nowhere is a moved door
  // directory, taken where the setup runs.
  const Keys typed = Keys()(kRight)(kEnter)(kDown, 2)(kEnter)(kCtrlEnd).Type(
      dir.str() + "/missing/")(kEnter)(kEsc)(kRight, 2);
  struct Case {
    Keys open;
    const char* told;
  } cases[] = {
      {Keys(typed)(kEnter), "ACCESS.DAT cannot be opened"},
      {Keys(typed)(kDown)(kEnter), "VELDCHIT.USR could not be opened"},
  };
  for (const Case& c : cases) {
    Keys keys = c.open;
    const size_t told = keys.keys().size();
    keys(KeyEvent{false, 'x'});  // takes the message away
    const size_t back = keys.keys().size();
    keys(KeyEvent{false, 'x'}).ExitWithoutSave();
    Run(keys);
    const auto& f = backend->frames().at(told);
    EXPECT_NE(f.Text(1, 10, 80).find(c.told), std::string::npos) << f.Text(1, 10, 80);
    // The message names the directory in the upper-cased form the setup uses, not as it was typed.
    EXPECT_NE(f.Text(1, 11, 80).find(SetupDir() + "/MISSING/"), std::string::npos)
        << f.Text(1, 11, 80);
    // Back in the Manager menu.
    EXPECT_EQ(backend->frames().at(back).Text(52, 1, 7), "Manager");
    EXPECT_EQ(backend->frames().at(back).Text(1, 10, 80).find(c.told), std::string::npos);
  }
  // Neither manager may create the directory in order to open its file there.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace veldc::setup::testing
