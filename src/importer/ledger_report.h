#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/ledger_file.h"

// The books of a door directory: what is in stock per denomination, and per caller
// what the ledger (VELDCHIT.LED) says against what VELDCHIT.USR holds.

namespace veldc::importer {

struct StockCount {
  int value = 0;     // 10 or 25
  std::string file;  // ACTIVE10.DAT
  bool exists = false;
  int64_t inStock = 0;    // lines that hold an ID or the used mark
  int64_t redeemed = 0;   // lines with the used mark
  int64_t available = 0;  // lines with a 7-digit ID
};

struct CallerBooks {
  std::string name;
  bool hasAccount = false;    // a record of VELDCHIT.USR names the caller
  int32_t balance = 0;        // from VELDCHIT.USR
  int32_t total = 0;          // total credited, from VELDCHIT.USR
  int64_t credited = 0;       // redemptions in the ledger
  int64_t spent = 0;          // purchases
  int64_t refunded = 0;       // the cheques of refund requests (less any undone)
  int64_t surcharge = 0;      // what those requests kept back from the balance
  int64_t bySysop = 0;        // edits, additions and removals by the account editor
  int64_t ledgerBalance = 0;  // the sum of every entry's amount
  int64_t entries = 0;
  bool agrees = true;
  std::string why;  // what disagrees, when it does
  // The numbers (from 1) of every record of VELDCHIT.USR with this name: more than
  // one is a fault, as the door and the editor only ever see the first.
  std::vector<int64_t> records;
};

struct BooksReport {
  std::vector<StockCount> stock;
  std::vector<CallerBooks> callers;  // account file order, then callers the ledger alone names
  shared::LedgerContents ledger;     // all but the entries, which are summed as they are read
  std::vector<std::string> errors;   // files that could not be read
  bool accountsExist = false;

  // Every caller agrees and has one record at most, the ledger has no damage, every
  // file could be read.
  bool Clean() const;
};

// Reads the door directory ("" for the current one).
BooksReport BuildBooksReport(const std::string& directory);

// The report as a plain table for the terminal, and as CSV (one table per section,
// each with its header row) for a spreadsheet.
std::string BooksTable(const BooksReport& report);
std::string BooksCsv(const BooksReport& report);

}  // namespace veldc::importer
