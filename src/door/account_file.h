#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/open_retry.h"
#include "shared/account_record.h"

// The caller's record in VELDCHIT.USR: found or added at start-up, rewritten in place
// after every change. The file is held with deny-all sharing for each search and
// write, so that two nodes never take the same record.

namespace veldc::door {

constexpr std::string_view kAccountFileName = "VELDCHIT.USR";

struct Account {
  shared::AccountRecord record;
  int32_t number = -1;  // record number in the file; -1 while not loaded
};

enum class AccountStatus {
  kFound,
  kAdded,
  kCannotOpen,   // the file could not be opened or read
  kFull,         // a new caller and the file already holds the most records
  kWriteFailed,  // the record could not be written
};

// Finds the first record named exactly `callerName` (in its stored form, see
// shared/caller_name.h), or appends a new one (balance 0,
// total 0) after the last whole record. *dosError receives the failing code.
AccountStatus FindOrCreateAccount(const FileOpener& opener, std::string_view path,
                                  std::string_view callerName, Account* account,
                                  int* dosError = nullptr);

// Finds the first record named exactly `callerName` and never adds one: kFound, or
// kCannotOpen (*dosError 0 and *missing true when the file holds no such record).
AccountStatus FindAccount(const FileOpener& opener, std::string_view path,
                          std::string_view callerName, Account* account, bool* missing,
                          int* dosError = nullptr);

// Writes the record back at its number. When the record found there is no longer the
// caller's (the file was compacted meanwhile) the caller's record is looked up again
// by name, or added, so that another caller's record is never overwritten.
AccountStatus RewriteAccount(const FileOpener& opener, std::string_view path, Account* account,
                             int* dosError = nullptr);

}  // namespace veldc::door
