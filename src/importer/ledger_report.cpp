#include "importer/ledger_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "shared/account_record.h"
#include "shared/caller_name.h"
#include "shared/caller_text.h"
#include "shared/money_text.h"
#include "shared/record_scan.h"
#include "shared/stock_record.h"

namespace veldc::importer {
namespace {

using platform::File;

constexpr int kRetryMs = 20000;
// Keeps writers out while the file is open, so its contents cannot change halfway through ReadAll.
constexpr platform::OpenMode kReadShared{platform::Access::kRead, platform::Share::kDenyWrite,
                                         platform::Create::kNo, false};

// The door holds these files only for a moment; wait for it like a door does.
int OpenWaiting(std::string_view path, platform::OpenMode mode, File* file) {
  const int64_t start = platform::MonotonicMs();
  for (;;) {
    int rc = file->Open(path, mode);
    // DOS code 5, access denied, is taken as a file in use and tried again every 20 ms until more
    // than 20 seconds have passed. Success and every other code return at once.
    if (rc != 5 || platform::MonotonicMs() - start > kRetryMs) return rc;
    platform::SleepMs(20);
  }
}

int ReadAll(File& file, std::string* bytes) {
  char buffer[16384];
  for (;;) {
    size_t got = 0;
    int rc = file.Read(buffer, sizeof buffer, &got);
    // A read of zero bytes is the end of the file. After a failure *bytes still holds what came
    // before it, so callers must look at the code first.
    if (rc != 0 || got == 0) return rc;
    bytes->append(buffer, got);
  }
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // The result is cut at 511 characters. BooksCsv therefore adds names and reasons outside this
  // call.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string Problem(const std::string& path, const char* what, int rc) {
  return path + " cannot be " + what + " (" + platform::DosErrorText(rc) + ")";
}

StockCount CountStock(const std::string& directory, int value, std::vector<std::string>* errors) {
  StockCount count;
  count.value = value;
  count.file = value == 10 ? "ACTIVE10.DAT" : "ACTIVE25.DAT";
  const std::string path = platform::WithTrailingSeparator(directory) + count.file;
  File file;
  int rc = OpenWaiting(path, kReadShared, &file);
  if (rc == 2) return count;
  const auto countLine = [&count](std::string_view line) {
    std::string_view first = line.substr(0, shared::kChitIdLength);
    if (first == shared::kUsedMark) {
      ++count.redeemed;
      ++count.inStock;
    } else if (line.size() == shared::kChitIdLength && shared::IsChitId(line)) {
      ++count.available;
      ++count.inStock;
    }
  };
  // A record is judged by its 7 characters: a CR among them makes it no ID and no mark.
  if (rc == 0)
    rc = shared::ScanRecords<true>(
        file,
        [&](const char* seven, int64_t) {
          countLine(std::string_view(seven, shared::kChitIdLength));
          return true;
        },
        [&](std::string_view line, int64_t) {
          countLine(shared::WithoutLineEnd(line));
          return true;
        });
  if (rc != 0) {
    errors->push_back(Problem(path, "read", rc));
    return StockCount{value, count.file};
  }
  count.exists = true;
  return count;
}

std::string Money(int64_t dollars) {
  return shared::DollarsText(dollars);
}

// The cheque of a refund request entry ("check for $15.00"); false when it names none.
bool ChequeOf(const std::string& reference, int64_t* cheque) {
  long long dollars = 0;
  if (std::sscanf(reference.c_str(), "check for $%lld.00", &dollars) != 1) return false;
  *cheque = dollars;
  return true;
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What kind of value a CSV cell holds.
enum class Cell {
  kText,    // written by callers, the sysop or read from a file
  kNumber,  // formatted by the report itself
};

// Every cell of the CSV report. Text shows no control character, and text that a
// spreadsheet would take for a formula (=, +, -, @, TAB or CR first) gets a ' in
// front, which the spreadsheet shows as text. A number the report formats itself stays
// a number (a refund's -15 must add up). Quoted when it holds a comma or a quote.
std::string CsvCell(std::string_view value, Cell kind = Cell::kText) {
  std::string text = shared::ControlCharactersShownAs(value, '?');
  if (kind == Cell::kText && !value.empty() &&
      std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos)
    text.insert(0, 1, '\'');
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvNumber(int64_t n) {
  return CsvCell(std::to_string(n), Cell::kNumber);
}

// One CSV row, the cells as CsvCell gave them.
std::string CsvRow(std::initializer_list<std::string> cells) {
  std::string row;
  for (const std::string& cell : cells) {
    if (!row.empty()) row += ',';
    row += cell;
  }
  return row + "\r\n";
}

// The header row of a CSV table.
std::string CsvHeader(std::initializer_list<std::string_view> names) {
  std::string row;
  for (std::string_view name : names) {
    if (!row.empty()) row += ',';
    row += CsvCell(name);
  }
  return row + "\r\n";
}

// Text for the terminal table: a control character would steer the sysop's terminal.
std::string Shown(std::string_view text) {
  return shared::ControlCharactersShownAs(text, '?');
}

void Judge(CallerBooks* c, int64_t ledgerTotal) {
  std::string why;
  if (!c->hasAccount) {
    if (c->ledgerBalance != 0) why = "no account, but the ledger leaves " + Money(c->ledgerBalance);
  } else {
    if (c->ledgerBalance != c->balance)
      why = "ledger balance " + Money(c->ledgerBalance) + ", account " + Money(c->balance);
    if (ledgerTotal != c->total) {
      if (!why.empty()) why += "; ";
      why += "ledger total " + Money(ledgerTotal) + ", account " + Money(c->total);
    }
  }
  if (c->records.size() > 1) {
    if (!why.empty()) why += "; ";
    why += std::to_string(c->records.size()) + " account records (";
    for (size_t i = 0; i < c->records.size(); ++i)
      why += (i == 0 ? "" : ", ") + std::to_string(c->records[i]);
    why += ")";
  }
  c->agrees = why.empty();
  c->why = why;
}

}  // namespace

// A missing stock file does not count against the books, as it leaves no error.
bool BooksReport::Clean() const {
  if (!errors.empty() || !ledger.problems.empty()) return false;
  for (const CallerBooks& c : callers)
    if (!c.agrees) return false;
  return true;
}

BooksReport BuildBooksReport(const std::string& directory) {
  BooksReport report;
  report.stock.push_back(CountStock(directory, 10, &report.errors));
  report.stock.push_back(CountStock(directory, 25, &report.errors));

  const std::string dir = platform::WithTrailingSeparator(directory);
  std::vector<CallerBooks> callers;
  std::unordered_map<std::string, size_t> byName;  // the first record of a name is the caller's
  {
    const std::string path = dir + "VELDCHIT.USR";
    File file;
    int rc = OpenWaiting(path, kReadShared, &file);
    std::string bytes;
    if (rc == 0) rc = ReadAll(file, &bytes);
    if (rc == 0) {
      report.accountsExist = true;
      const size_t size = shared::AccountRecord::kSize;
      for (size_t at = 0; at + size <= bytes.size(); at += size) {
        shared::AccountRecord r = shared::AccountRecord::Decode(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size));
        // The door finds a caller's record by the name's one form; so do the books.
        const std::string name = shared::CallerName(r.name);
        const int64_t number = static_cast<int64_t>(at / size) + 1;
        if (auto known = byName.find(name); known != byName.end()) {
          callers[known->second].records.push_back(number);
          continue;
        }
        CallerBooks c;
        c.records.push_back(number);
        c.name = name;
        c.hasAccount = true;
        c.balance = r.balance;
        c.total = r.total;
        byName[c.name] = callers.size();
        callers.push_back(std::move(c));
      }
      if (bytes.size() % size != 0) report.errors.push_back(path + " ends in a record cut short");
    } else if (rc != 2) {
      report.errors.push_back(Problem(path, "read", rc));
    }
  }

  // The entries are summed as they are read, so that a long ledger is never held in
  // memory; a read that fails part way leaves the sums of the accounts alone.
  const std::vector<CallerBooks> accountsOnly = callers;
  std::vector<int64_t> lastTotal(callers.size(), 0);  // total credited after a caller's last entry
  // Per caller, the cheque and surcharge of the last request, which an entry saying
  // it was not recorded takes back.
  std::map<size_t, std::pair<int64_t, int64_t>> lastRequest;
  const auto book = [&](const shared::NumberedLedgerEntry& n) {
    const shared::LedgerEntry& e = n.entry;
    const std::string name = shared::CallerName(e.callerName);
    auto it = byName.find(name);
    if (it == byName.end()) {
      CallerBooks c;
      c.name = name;
      it = byName.emplace(c.name, callers.size()).first;
      callers.push_back(std::move(c));
      lastTotal.push_back(0);
    }
    CallerBooks& c = callers[it->second];
    ++c.entries;
    c.ledgerBalance += e.amount;
    switch (e.kind) {
      case shared::LedgerKind::kRedeem:
        c.credited += e.amount;
        break;
      case shared::LedgerKind::kPurchase:
        c.spent -= e.amount;
        break;
      case shared::LedgerKind::kRefundRequest: {
        // What left the account is the cheque and the surcharge kept back from it.
        int64_t cheque = 0;
        if (e.amount < 0) {
          const int64_t left = -static_cast<int64_t>(e.amount);
          if (!ChequeOf(e.reference, &cheque) || cheque > left) cheque = left;
          c.refunded += cheque;
          c.surcharge += left - cheque;
          lastRequest[it->second] = {cheque, left - cheque};
        } else {
          auto taken = lastRequest.find(it->second);
          int64_t back = e.amount;
          if (taken != lastRequest.end()) {
            const int64_t fee = std::min(back, taken->second.second);
            c.surcharge -= fee;
            back -= fee;
            lastRequest.erase(taken);
          }
          c.refunded -= back;
        }
        break;
      }
      default:
        c.bySysop += e.amount;
        break;
    }
    lastTotal[it->second] = e.totalAfter;
  };
  std::string error;
  if (!shared::ScanLedger(OpenWaiting, dir + std::string(shared::kLedgerFileName), book,
                          &report.ledger, &error)) {
    report.errors.push_back(error);
    callers = accountsOnly;
    lastTotal.assign(callers.size(), 0);
    lastRequest.clear();
  }
  for (size_t i = 0; i < callers.size(); ++i) Judge(&callers[i], lastTotal[i]);
  report.callers = std::move(callers);
  return report;
}

std::string BooksTable(const BooksReport& r) {
  // In stock: the IDs a caller can still redeem; the file also holds those redeemed.
  std::string out = "CHIT ID stock\n\n";
  out += Printf("  %-14s %10s %10s %11s\n", "Denomination", "In stock", "Redeemed", "In the file");
  for (const StockCount& s : r.stock) {
    if (!s.exists) {
      out += Printf("  $%-13d (no %s)\n", s.value, Shown(s.file).c_str());
      continue;
    }
    out += Printf("  $%-13d %10lld %10lld %11lld\n", s.value, static_cast<long long>(s.available),
                  static_cast<long long>(s.redeemed), static_cast<long long>(s.inStock));
  }

  // Each caller on two lines, so that the table fits an 80-column screen whatever the
  // length of the names; Refunded is what the cheques pay, Surcharge what was kept.
  out += "\nCallers\n\n";
  out += Printf("  %s  %s\n  %9s%9s%9s%9s%9s%10s%9s%9s\n", "Caller", "(books)", "Balance", "Total",
                "Credited", "Spent", "Refunded", "Surcharge", "By sysop", "Ledger");
  int disagreeing = 0;
  for (const CallerBooks& c : r.callers) {
    std::string balance = c.hasAccount ? Money(c.balance) : "-";
    std::string total = c.hasAccount ? Money(c.total) : "-";
    out += Printf("  %s  (%s)\n  %9s%9s%9s%9s%9s%10s%9s%9s\n", Shown(c.name).c_str(),
                  c.agrees ? "agree" : "DISAGREE", balance.c_str(), total.c_str(),
                  Money(c.credited).c_str(), Money(c.spent).c_str(), Money(c.refunded).c_str(),
                  Money(c.surcharge).c_str(), Money(c.bySysop).c_str(),
                  Money(c.ledgerBalance).c_str());
    if (!c.agrees) ++disagreeing;
  }
  if (r.callers.empty()) out += "  (no accounts and no ledger entries)\n";

  out += "\n";
  if (!r.ledger.exists) out += "There is no ledger (VELDCHIT.LED) yet.\n";
  for (const CallerBooks& c : r.callers)
    if (!c.agrees) out += "Disagreement: " + Shown(c.name) + ": " + Shown(c.why) + "\n";
  for (const shared::LedgerProblem& p : r.ledger.problems) {
    if (p.entryNumber == 0)
      out += "Ledger header: " + Shown(p.what) + "\n";
    else
      out += Printf("Ledger entry %lld: %s\n", static_cast<long long>(p.entryNumber),
                    Shown(p.what).c_str());
  }
  for (const std::string& e : r.errors) out += "Error: " + Shown(e) + "\n";
  if (r.Clean())
    out += "The books agree: " + Plural(r.callers.size(), "caller", "callers") + ", " +
           Plural(static_cast<size_t>(r.ledger.entryCount), "ledger entry", "ledger entries") +
           ".\n";
  else
    out += "The books do not agree: " +
           Plural(static_cast<size_t>(disagreeing), "caller disagrees", "callers disagree") + ", " +
           Plural(r.ledger.problems.size(), "ledger entry", "ledger entries") + " damaged.\n";
  return out;
}

std::string BooksCsv(const BooksReport& r) {
  const auto text = [](std::string_view value) { return CsvCell(value); };
  // in_stock: what a caller can still redeem; in_file: every ID the file holds.
  std::string out =
      CsvHeader({"section", "denomination", "file", "in_stock", "redeemed", "in_file"});
  for (const StockCount& s : r.stock)
    out += CsvRow({text("stock"), CsvNumber(s.value), text(s.file), CsvNumber(s.available),
                   CsvNumber(s.redeemed), CsvNumber(s.inStock)});
  out += "\r\n" + CsvHeader({"section", "caller", "has_account", "balance", "total_credited",
                             "credited", "spent", "refunded", "surcharge", "by_sysop",
                             "ledger_balance", "entries", "agrees", "why"});
  for (const CallerBooks& c : r.callers)
    out += CsvRow({text("caller"), text(c.name), text(c.hasAccount ? "yes" : "no"),
                   CsvNumber(c.balance), CsvNumber(c.total), CsvNumber(c.credited),
                   CsvNumber(c.spent), CsvNumber(c.refunded), CsvNumber(c.surcharge),
                   CsvNumber(c.bySysop), CsvNumber(c.ledgerBalance), CsvNumber(c.entries),
                   text(c.agrees ? "yes" : "no"), text(c.why)});
  out += "\r\n" + CsvHeader({"section", "entry", "problem"});
  for (const shared::LedgerProblem& p : r.ledger.problems)
    out += CsvRow({text("ledger"), CsvNumber(p.entryNumber), text(p.what)});
  for (const std::string& e : r.errors) out += CsvRow({text("error"), text(""), text(e)});
  return out;
}

}  // namespace veldc::importer
