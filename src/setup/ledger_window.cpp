/*
 * Shows one caller's ledger entries beside the account record and tells whether the two agree. The
 * account is read first because its name selects the entries; these are merged with the problems
 * found into text lines, and their amounts are added up for the comparison. The window loop
 * redraws from those lines after each key. Settling adds a record to the ledger and leaves the
 * account file alone, after which everything is loaded again.
 */
#include "setup/ledger_window.h"

#include <algorithm>

#include "setup/setup_file.h"
#include "setup/setup_session.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"
#include "shared/money_text.h"

namespace veldc::setup {
namespace {

using console::IsChar;
using console::IsExtended;
namespace scan = console::scan;

constexpr int kX1 = 2, kY1 = 3, kX2 = 79, kY2 = 22;
constexpr int kTextX = 4;
// The columns of EntryLine with their spaces add up to exactly this width, so a change to one must
// be matched in the other and in the heading.
constexpr int kWidth = 74;
constexpr int kFirstRow = 6, kLastRow = 19;
constexpr int kRows = kLastRow - kFirstRow + 1;
constexpr int kSummaryRow = 21;

std::string Money(int64_t dollars) {
  return shared::DollarsText(dollars);
}

// The remainders hold each part to two digits, so 1999 shows as 99. A reference longer than 19
// characters is cut to keep the amounts in their columns.
std::string EntryLine(const shared::LedgerEntry& e) {
  const std::string date = Format("%02d-%02d-%02d", e.month % 100, e.day % 100, e.year % 100);
  const std::string time = Format("%02d:%02d", e.hour % 100, e.minute % 100);
  return Format("%-8s %-5s %3u %-15s %-19.19s %9s %9s", date.c_str(), time.c_str(),
                static_cast<unsigned>(e.node), shared::LedgerKindName(e.kind), e.reference.c_str(),
                Money(e.amount).c_str(), Money(e.balanceAfter).c_str());
}

std::string ProblemLine(const shared::LedgerProblem& p) {
  // Entry number 0 stands for the header. RunLedgerWindow recognises problem lines by how these
  // texts begin, so the wording here and the test there must change together.
  if (p.entryNumber == 0) return "Ledger header: " + p.what;
  return Format("Entry %lld: %s", static_cast<long long>(p.entryNumber), p.what.c_str());
}

}  // namespace

// Merges two lists that must each be in ascending entry order. Entries 1 and 3 with problems 0 and
// 2 give the header problem, entry 1, problem 2, entry 3.
std::vector<std::string> LedgerLines(const std::vector<shared::NumberedLedgerEntry>& entries,
                                     const std::vector<shared::LedgerProblem>& problems) {
  std::vector<std::string> lines;
  lines.reserve(entries.size() + problems.size());
  size_t e = 0, p = 0;
  while (e < entries.size() || p < problems.size()) {
    // The strict comparison puts an entry before a problem with the same number.
    if (p < problems.size() &&
        (e == entries.size() || problems[p].entryNumber < entries[e].entryNumber))
      lines.push_back(ProblemLine(problems[p++]));
    else
      lines.push_back(EntryLine(entries[e++].entry));
  }
  return lines;
}

// The balance is the sum of all amounts, so +50 and -20 give 30, while the total is taken from the
// last entry. The entries must therefore be in ledger order.
LedgerBooks BooksOf(const std::vector<shared::NumberedLedgerEntry>& entries) {
  LedgerBooks books;
  for (const shared::NumberedLedgerEntry& n : entries) books.balance += n.entry.amount;
  if (!entries.empty()) books.total = entries.back().entry.totalAfter;
  return books;
}

std::string LedgerSummary(const shared::AccountRecord& account, const LedgerBooks& books) {
  return Format("Ledger %s (total %s)   Account %s (total %s)   %s", Money(books.balance).c_str(),
                Money(books.total).c_str(), Money(account.balance).c_str(),
                Money(account.total).c_str(), books.Agree(account) ? "agree" : "DISAGREE");
}

void RunLedgerWindow(console::Screen& screen, const AccountLedger& ledger, AccountStore& store,
                     int32_t index) {
  shared::AccountRecord account;
  std::vector<std::string> lines;
  LedgerBooks books;
  // The account and its entries as they are now; false when either cannot be read.
  auto load = [&] {
    // The lines and books are replaced only after both reads succeed; each caller of load leaves
    // the window when it fails.
    if (int rc = store.Read(index, &account); rc != 0) {
      ShowFailure(screen, "VELDCHIT.USR could not be read: " + OpenFailureReason(store.path(), rc),
                  store.path());
      return false;
    }
    std::vector<shared::NumberedLedgerEntry> entries;
    std::vector<shared::LedgerProblem> problems;
    std::string error;
    if (!shared::ReadCallerLedger(ledger.Opener(), ledger.path(), account.name, &entries, &problems,
                                  &error)) {
      ShowFailure(screen, "The ledger could not be read:", error);
      return false;
    }
    lines = LedgerLines(entries, problems);
    books = BooksOf(entries);
    return true;
  };
  if (!load()) return;

  ui::SavedRegion saved(screen, 1, 1, 80, 25);
  int top = -1;  // the newest entries first
  for (;;) {
    const int count = static_cast<int>(lines.size());
    // The highest first line that still fills the window: 20 lines in 14 rows give 6, and 14 lines
    // or fewer give 0.
    const int lastTop = std::max(0, count - kRows);
    // A top of -1 means the end of the list; this also pulls top back when a reload left fewer
    // lines.
    if (top < 0 || top > lastTop) top = lastTop;
    const bool agree = books.Agree(account);
    ui::ShowHelpLine(screen, agree ? "[ESC] Back   [Up/Down/PgUp/PgDn/Home/End] Scroll"
                                   : "[ESC] Back   [Up/Down/PgUp/PgDn/Home/End] Scroll   "
                                     "[R] Settle the books");
    ui::DrawWindow(screen, ui::kDoubleFrame, kX1, kY1, kX2, kY2, 1, ui::kWindowColours.fg,
                   ui::kWindowColours.bg, "Ledger of " + account.name);
    ui::PutTextAt(screen, kTextX, 4, console::kYellow, console::kBlack,
                  Format("%-8s %-5s %3s %-15s %-19s %9s %9s", "Date", "Time", "Nd", "Kind",
                         "ID / option / note", "Amount", "Balance"));
    ui::PutTextAt(screen, kTextX, 5, console::kYellow, console::kBlack,
                  std::string(kWidth, '\xC4'));
    ui::PutTextAt(screen, kTextX, kSummaryRow - 1, console::kYellow, console::kBlack,
                  std::string(kWidth, '\xC4'));
    ui::PutTextAt(screen, kTextX, kSummaryRow, agree ? console::kWhite : console::kLightRed,
                  console::kBlack, LedgerSummary(account, books).substr(0, kWidth));
    for (int row = kFirstRow; row <= kLastRow; ++row) {
      const int at = top + row - kFirstRow;
      std::string text;
      int fg = ui::kLabelColours.fg;
      if (at < count) {
        text = lines[static_cast<size_t>(at)];
        // Entry lines begin with the digits of a date, so these prefixes match only problem lines.
        if (text.rfind("Entry ", 0) == 0 || text.rfind("Ledger header", 0) == 0)
          fg = console::kLightRed;
      } else if (count == 0 && at == 0) {
        text = "No ledger entries for this caller.";
      }
      // Padding to the full width overwrites whatever a longer line left in the row, and cuts a
      // long problem text.
      text.resize(kWidth, ' ');
      ui::PutTextAt(screen, kTextX, row, fg, console::kBlack, text);
    }
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEscape) || screen.InputEnded()) break;
    if (IsExtended(key, scan::kUp))
      top = std::max(0, top - 1);
    else if (IsExtended(key, scan::kDown))
      top = std::min(lastTop, top + 1);
    else if (IsExtended(key, scan::kPageUp))
      top = std::max(0, top - kRows);
    else if (IsExtended(key, scan::kPageDown))
      top = std::min(lastTop, top + kRows);
    else if (IsExtended(key, scan::kHome))
      top = 0;
    else if (IsExtended(key, scan::kEnd))
      top = lastTop;
    else if (!agree && (IsChar(key, 'R') || IsChar(key, 'r'))) {
      if (ui::AskYesNo(screen, kX1, kY1, kX2, kY2,
                       "Record the account's balance and total in the ledger?") != 1)
        continue;
      // Settled against the books as they are now, not as they were shown.
      if (!load()) break;
      // A change since the last load may already have brought the two into agreement, and then
      // nothing is added.
      if (books.Agree(account)) continue;
      std::string error;
      // Gets the balance summed from the entries just loaded, along with the account to be
      // matched.
      if (!ledger.RecordSettlement(account, books.balance, &error))
        ShowFailure(screen, "The books were not settled, nothing was added:", error);
      // Runs after a failed settlement as well, so the window shows what the ledger really holds.
      if (!load()) break;
      top = -1;
    }
  }
}

}  // namespace veldc::setup
