#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "shared/ledger_record.h"

// Appending to and reading the money ledger (ledger_record.h). Writers hold the file
// with deny-write sharing for one append, so entries of two programs never mix; a
// reader holds it the same way, so that it never sees half an entry being written.
//
// The door appends an entry once the account change it records is on disk; the
// account editor appends one for every edit, addition and removal it saves.

namespace veldc::shared {

// How a program opens shared files (the door retries while another node holds them):
// 0 or a DOS error code.
using LedgerOpener =
    std::function<int(std::string_view path, platform::OpenMode mode, platform::File* file)>;

// Opens once, without waiting.
LedgerOpener PlainLedgerOpener();

// Appends the entries as one write, creating the file with its header when missing.
// An entry cut short by a writer that was killed is padded to its full size first, so
// that it stays where it was (and is reported as damaged) and the new entries keep
// their places. True on success; otherwise *error says why and the file is unchanged.
// A file that is not a ledger, or one of a later version with other entry sizes, is
// never written.
bool AppendLedgerEntries(const LedgerOpener& open, std::string_view path,
                         const std::vector<LedgerEntry>& entries, std::string* error);

struct LedgerProblem {
  int64_t entryNumber = 0;  // counted from 1; 0 for the header
  std::string what;
};

struct NumberedLedgerEntry {
  int64_t entryNumber = 0;  // counted from 1
  LedgerEntry entry;
};

struct LedgerContents {
  bool exists = false;
  uint16_t version = 0;
  int64_t entryCount = 0;                    // entry slots in the file, whole or not
  std::vector<NumberedLedgerEntry> entries;  // the sound ones, in file order
  std::vector<LedgerProblem> problems;       // damaged or cut-short entries, a bad header
};

// Reads the ledger from its start in blocks of whole entries, handing every sound
// entry to onEntry in file order (the entry lives for the call only), and fills
// *contents as ReadLedger does except for its entries. When a read fails part way,
// onEntry has seen the entries before it, *contents is an empty ledger that exists,
// and the result is false with *error saying why.
bool ScanLedger(const LedgerOpener& open, std::string_view path,
                const std::function<void(const NumberedLedgerEntry&)>& onEntry,
                LedgerContents* contents, std::string* error);

// Reads the whole ledger. A missing file is an empty ledger (exists false). Damaged
// entries are listed in problems and skipped; the rest are still read. False only when
// the file cannot be opened or read, with *error saying why.
bool ReadLedger(const LedgerOpener& open, std::string_view path, LedgerContents* contents,
                std::string* error);

// The entries of one caller (the name in its one form, see caller_name.h, also when an
// entry or the account stored it with control characters), in file order.
std::vector<NumberedLedgerEntry> LedgerEntriesOf(const LedgerContents& contents,
                                                 std::string_view callerName);

// A new entry stamped with the local date and time now.
LedgerEntry StampedLedgerEntry(LedgerKind kind, std::string_view callerName, uint16_t node);

// What the account editor records. `before` and `after` are the account's balance and
// total credited; the amount is the change of balance.
LedgerEntry SysopLedgerEntry(LedgerKind kind, std::string_view callerName, int32_t balanceBefore,
                             int32_t balanceAfter, int32_t totalAfter);

// For the account editor: appends one entry of kind kSysopEdit, kAccountAdded or
// kAccountRemoved (a removal leaves balance and total 0) when it saves the change.
bool AppendSysopLedgerEntry(const LedgerOpener& open, std::string_view path, LedgerKind kind,
                            std::string_view callerName, int32_t balanceBefore,
                            int32_t balanceAfter, int32_t totalAfter, std::string* error);

// For the account editor's view of a caller: the caller's sound entries in file order,
// and the damaged entries of the whole ledger (whose caller cannot be known).
bool ReadCallerLedger(const LedgerOpener& open, std::string_view path, std::string_view callerName,
                      std::vector<NumberedLedgerEntry>* entries,
                      std::vector<LedgerProblem>* problems, std::string* error);

}  // namespace veldc::shared
