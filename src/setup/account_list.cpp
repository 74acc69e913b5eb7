/*
 * Shows the door's accounts fifteen to a page and lets the sysop edit, add and mark them or open
 * the ledger window. Edits, additions and marks go to the account file at once, and the page in
 * memory is then brought into line with it. Ledger entries are appended only after the account
 * write has succeeded, with end signals deferred across both steps so that the pair is not split.
 * Marked accounts are settled on leaving, when the sysop is asked whether to save and the file is
 * compacted.
 */
#include "setup/account_list.h"

#include <algorithm>

#include "platform/signals.h"
#include "setup/account_ledger.h"
#include "setup/account_store.h"
#include "setup/ledger_window.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {
namespace {

using console::IsChar;
using console::IsExtended;
using shared::AccountRecord;
namespace scan = console::scan;

// Fifteen records fill rows 6 to 20. Row and DrawPage have those rows written out, so a change
// here must be made there too.
constexpr int kPage = 15;
constexpr int kAreaX1 = 12;
constexpr int kAreaX2 = 68;

// The list's state, shared by all key handlers. Indexes count from 0 over the whole file, `top` is
// the first one shown, and `current` must stay within the page for its highlight to appear. `page`
// is only a copy: the file can change behind it.
struct AccountList {
  console::Screen& screen;
  AccountStore store;
  AccountLedger ledger;
  int32_t count = 0;
  int32_t top = 0;
  int32_t current = 0;
  bool marksChanged = false;
  std::vector<AccountRecord> page;  // the records top .. top + 14 as last read

  // With top 15, record 15 is on row 6 and record 29 on row 20.
  int Row(int32_t index) const { return 6 + static_cast<int>(index - top); }

  void Failed(const char* what, int code) {
    ShowFailure(screen,
                Format("VELDCHIT.USR could not be %s: %s", what,
                       OpenFailureReason(store.path(), code).c_str()),
                store.path());
  }

  // The account is on disk; its ledger entry is not.
  void LedgerFailed(const std::string& error) {
    ShowFailure(screen, "Account saved, but no ledger entry was added for it:", error);
  }

  // An index outside the loaded page is ignored, so the main loop may highlight `current` even
  // when the list is empty or the page could not be read.
  void DrawLine(int32_t index, bool highlighted) {
    if (index < top || index >= top + static_cast<int32_t>(page.size())) return;
    const AccountRecord& r = page[static_cast<size_t>(index - top)];
    const ui::ColourPair colours = highlighted ? ui::kHighlightColours : ui::kLabelColours;
    ui::PutTextAt(screen, kAreaX1, Row(index), colours.fg, colours.bg,
                  Format(" %c  %-35s   %-5ld    %-5ld", r.deleteMark != 0 ? '\xFE' : ' ',
                         r.name.c_str(), static_cast<long>(r.total), static_cast<long>(r.balance)));
  }

  // Reads the page again and takes over the record count that came with it. After a failed read
  // the old count stays and the page is empty. No line is highlighted here; the main loop does
  // that on its next pass.
  void DrawPage() {
    int32_t fresh = 0;
    if (int rc = store.ReadPage(top, kPage, &page, &fresh); rc != 0) {
      page.clear();
      Failed("read", rc);
    } else {
      count = fresh;
    }
    // All fifteen rows are blanked first, or a short last page would leave records of the previous
    // one below it.
    for (int row = 6; row <= 20; ++row) {
      screen.SetBackground(console::kBlack);
      screen.GotoXY(kAreaX1, row);
      screen.Write(std::string(kAreaX2 - kAreaX1 + 1, ' '));
    }
    for (int32_t i = top; i < top + static_cast<int32_t>(page.size()); ++i) DrawLine(i, false);
  }

  // Changes the copy in memory, not the file. With top 15, record 17 goes to page[2]; a record
  // that is not on the page is skipped, as the next DrawPage reads it anyway.
  void Store(int32_t index, const AccountRecord& record) {
    if (index >= top && index < top + static_cast<int32_t>(page.size()))
      page[static_cast<size_t>(index - top)] = record;
  }
};

// The form on one record; the record as the sysop left it.
AccountRecord RunUserRecordEditor(console::Screen& screen, AccountRecord record) {
  // The whole of row 24: the form's help line is centred over all of it, the list's
  // starts left of the window.
  ui::SavedRegion saved(screen, 1, 2, 80, 24);
  ui::DrawFrame(screen, ui::kDoubleFrame, 10, 3, 70, 21, ui::kDimmedFrameColours.fg,
                ui::kDimmedFrameColours.bg);
  ui::Form form;
  form.x1 = 12, form.y1 = 7, form.x2 = 60, form.y2 = 11;
  form.title = "User Record Editor";
  form.labelColumn = 14;
  form.valueColumn = 23;
  form.help = ui::HelpStyle::kCentred;
  form.plainLabelWhileEditing = true;
  ui::FormField name;
  name.label = "Name  ";
  name.row = 8;
  name.help = "Full Name of the User (Must Match BBS User Record Exactly)";
  // The form's functions refer to `record`, this function's own copy, which outlives the form. The
  // caller's record is untouched, and the edited one is returned.
  name.format = [&record] { return Format("%-35s", record.name.c_str()); };
  name.edit = [&] { ui::EditText(screen, &record.name, 35); };
  form.fields.push_back(std::move(name));
  auto amount = [&](int row, const char* label, const char* help, int32_t* value) {
    ui::FormField f;
    f.label = label;
    f.row = row;
    f.help = help;
    // The pointer is captured by value because it is a parameter of `amount`, gone when that
    // returns, while the form calls this later.
    f.format = [value] { return Format("%-5ld", static_cast<long>(*value)); };
    f.edit = [&screen, value] { ui::EditLong(screen, value, 5); };
    form.fields.push_back(std::move(f));
  };
  amount(9, "Total ", "Total Amount of credit in User's Account (in dollars)", &record.total);
  amount(10, "Amount", "Balance (Amount User can use) in user's account", &record.balance);
  ui::RunForm(screen, form);
  return record;
}

// Without marks there is nothing to settle and no question. Otherwise Compact runs after either
// answer, and only a yes lets it drop accounts. At most one message follows, the gravest first:
// file not rewritten, then ledger entries missing, then the sync failure.
void Leave(AccountList& list) {
  if (!list.marksChanged) return;
  // Asked before signals are deferred, so that they are not held back while the sysop thinks.
  const bool drop =
      ui::AskYesNo(list.screen, 10, 3, 70, 21, "Would you like to save the changes?") == 1;
  CompactResult result;
  std::string error;
  bool recorded = true;
  {
    // The removals' entries follow the new file before a hang-up may end the program.
    platform::EndSignalsDeferred signals;
    result = list.store.Compact(drop);
    if (result.error == 0 && !result.removed.empty())
      recorded = list.ledger.RecordRemoved(result.removed, &error);
  }
  if (result.error != 0)
    ShowFailure(list.screen,
                Format("Accounts not rewritten, VELDCHIT.USR is unchanged: %s",
                       OpenFailureReason(result.failedFile, result.error).c_str()),
                result.failedFile);
  else if (!recorded)
    ShowFailure(list.screen,
                Format("%d accounts removed, but the ledger has no entries for them:",
                       static_cast<int>(result.removed.size())),
                error);
  else if (result.syncError != 0)
    ShowFailure(list.screen, "Accounts rewritten, but a crash may bring the old VELDCHIT.USR back:",
                OpenFailureReason(list.store.path(), result.syncError));
}

}  // namespace

void RunAccountList(SetupSession& session) {
  console::Screen& screen = session.screen;
  ui::ShowHelpLine(screen,
                   "[ESC] Exit   [Enter] Edit    [DEL] Delete   [INS] Add New   [L] Ledger");
  ui::DrawWindow(screen, ui::kDoubleFrame, 10, 3, 70, 21, 1, ui::kWindowColours.fg,
                 ui::kWindowColours.bg, "User Records");
  ui::PutTextAt(screen, 12, 4, console::kYellow, console::kBlack,
                Format("%-40s\xB3 Total \xB3 Amount", "Del User Name"));
  ui::PutTextAt(
      screen, 12, 5, console::kYellow, console::kBlack,
      std::string(40, '\xC4') + '\xC1' + std::string(7, '\xC4') + '\xC1' + std::string(7, '\xC4'));

  AccountList list{screen, AccountStore(session.DoorFilePath("VELDCHIT.USR")),
                   AccountLedger(session.DoorFilePath("VELDCHIT.LED"))};
  if (int rc = list.store.Count(&list.count); rc != 0) {
    list.Failed("opened", rc);
    return;
  }
  // Marks left by a list that was stopped before it could rewrite the file.
  list.marksChanged = list.store.AnyMarked();
  list.DrawPage();

  for (;;) {
    // Every pass highlights the current line, so a handler only has to restore the old line and
    // move `current`.
    list.DrawLine(list.current, true);
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEscape)) break;
    // This is -1 for an empty list: Down then stops at once, and End limits its result to 0.
    const int32_t last = list.count - 1;
    if (IsExtended(key, scan::kUp)) {
      if (list.current == 0) continue;
      // Up from the first row turns back a whole page: from top 15 the new top is 0 and `current`
      // becomes 14, the bottom row. Near the start the top is held at 0, so from top 3 `current`
      // lands on record 2.
      if (list.current == list.top) {
        list.top = std::max<int32_t>(0, list.current - kPage);
        list.DrawPage();
      } else {
        list.DrawLine(list.current, false);
      }
      --list.current;
    } else if (IsExtended(key, scan::kDown)) {
      if (list.current >= last) continue;
      // Down from the bottom row starts a new page with the next record: from 14 with top 0, top
      // and `current` both become 15.
      if (list.current + 1 > list.top + kPage - 1) {
        list.top = list.current + 1;
        list.DrawPage();
      } else {
        list.DrawLine(list.current, false);
      }
      ++list.current;
    } else if (IsExtended(key, scan::kHome)) {
      list.top = list.current = 0;
      list.DrawPage();
    } else if (IsExtended(key, scan::kEnd)) {
      list.current = std::max<int32_t>(0, last);
      // The last page is filled from the end: with 40 accounts the top is 25 and the highlight is
      // on 39.
      list.top = std::max<int32_t>(0, list.count - kPage);
      list.DrawPage();
    } else if (IsExtended(key, scan::kDel) && list.count > 0) {
      AccountRecord stored;
      if (int rc = list.store.ToggleMark(list.current, &stored); rc != 0) {
        list.Failed("written", rc);
        continue;
      }
      // Stays set even when a second press removes the mark again, so leaving still asks.
      list.marksChanged = true;
      list.Store(list.current, stored);
    } else if (IsChar(key, console::kEnter) && list.count > 0) {
      list.DrawLine(list.current, false);
      AccountRecord before;
      // Read afresh instead of taken from the page, since the balance may have changed since the
      // page was drawn.
      if (int rc = list.store.Read(list.current, &before); rc != 0) {
        list.Failed("read", rc);
        continue;
      }
      AccountRecord after = RunUserRecordEditor(screen, before);
      AccountRecord previous, stored;
      std::string error;
      bool recorded = true;
      int rc = 0;
      {
        platform::EndSignalsDeferred signals;  // the entry follows the record
        // Update gets the record both as it was before the form and as the sysop left it. The
        // ledger entry is built from `previous` and `stored`, which Update fills in, because the
        // account may have changed while the form was open.
        rc = list.store.Update(list.current, before, after, &previous, &stored);
        if (rc == 0) recorded = list.ledger.RecordEdit(previous, stored, &error);
      }
      // Messages wait until the block has ended, so signals are not deferred while one is on the
      // screen.
      if (rc != 0) {
        list.Failed("written", rc);
        continue;
      }
      list.Store(list.current, stored);
      if (!recorded) list.LedgerFailed(error);
    } else if (IsExtended(key, scan::kIns)) {
      AccountRecord fresh = RunUserRecordEditor(screen, AccountRecord{});
      // Leaving the name empty is how the sysop gives up adding an account.
      if (fresh.name.empty()) continue;
      fresh.deleteMark = 0;
      int32_t index = 0;
      std::string error;
      bool recorded = true;
      int rc = 0;
      {
        platform::EndSignalsDeferred signals;  // the entry follows the record
        // Append also sets the new record's index and the new count, which place the page below:
        // with 20 accounts the top is 5, and record 19 is on the bottom row.
        rc = list.store.Append(fresh, &index, &list.count);
        if (rc == 0) recorded = list.ledger.RecordAdded(fresh, &error);
      }
      if (rc != 0) {
        list.Failed("extended", rc);
        continue;
      }
      if (!recorded) list.LedgerFailed(error);
      list.top = std::max<int32_t>(0, list.count - kPage);
      list.current = index;
      list.DrawPage();
    } else if ((IsChar(key, 'L') || IsChar(key, 'l')) && list.count > 0) {
      list.DrawLine(list.current, false);
      RunLedgerWindow(screen, list.ledger, list.store, list.current);
      // The page is read again because accounts may have changed while the ledger window was open.
      list.DrawPage();
    }
    // Without this check the loop would go on asking for keys after the input has ended. Leave
    // still runs afterwards, as it does after Escape.
    if (screen.InputEnded()) break;
  }
  Leave(list);
}

}  // namespace veldc::setup
