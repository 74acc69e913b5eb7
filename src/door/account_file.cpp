#include "door/account_file.h"

#include <array>
#include <vector>

#include "platform/dos_error.h"
#include "shared/caller_name.h"

namespace veldc::door {
namespace {

using platform::File;
using shared::AccountRecord;

constexpr platform::OpenMode kHoldAll{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                      platform::Create::kIfMissing, false};
constexpr size_t kRecordsPerRead = 512;

struct Search {
  int error = 0;
  int32_t wholeRecords = 0;  // whole records in the file
  int32_t match = -1;        // first record with the name
  AccountRecord record;
};

// Opens the account file held against every other open for one search or write;
// *dosError is 0 or the code of the failed open. The setup's account editor replaces
// the file by a compacted one while it holds it, so the name must still lead to the
// file this open holds.
bool OpenHeld(const FileOpener& opener, std::string_view path, File* file, int* dosError) {
  *dosError = OpenStillNamed(opener, path, kHoldAll, file);
  return *dosError == 0;
}

// Reads the records from the start until the name is found or the file ends. A record
// stored with control characters in its name is the caller's too; it takes the name's
// one form, which the next write stores.
Search FindByName(File& file, std::string_view name) {
  Search s;
  s.error = file.Seek(0);
  if (s.error != 0) return s;
  std::vector<uint8_t> buffer(kRecordsPerRead * AccountRecord::kSize);
  for (;;) {
    size_t got = 0;
    s.error = file.Read(buffer.data(), buffer.size(), &got);
    if (s.error != 0) return s;
    size_t whole = got / AccountRecord::kSize;
    for (size_t i = 0; i < whole; ++i) {
      AccountRecord r = AccountRecord::Decode(
          std::span<const uint8_t>(buffer.data() + i * AccountRecord::kSize, AccountRecord::kSize));
      if (shared::IsStoredFormOf(r.name, name)) {
        s.match = s.wholeRecords;
        s.record = std::move(r);
        s.record.name = std::string(name);
        return s;
      }
      ++s.wholeRecords;
    }
    if (got < buffer.size()) return s;
  }
}

int WriteRecordAt(File& file, int32_t number, const AccountRecord& record) {
  int rc = file.Seek(int64_t{number} * static_cast<int64_t>(AccountRecord::kSize));
  if (rc != 0) return rc;
  std::array<uint8_t, AccountRecord::kSize> bytes = record.Encode();
  rc = file.Write(bytes.data(), bytes.size());
  // On disk before the door lets go of the journal that holds the credit it carries.
  if (rc == 0) rc = file.Commit();
  return rc;
}

// Adds the record after the last whole record; a torn record at the end (which no
// search can read) is overwritten, so the record number is exactly where it landed.
AccountStatus Append(File& file, int32_t wholeRecords, const AccountRecord& record, int32_t* number,
                     int* dosError) {
  if (wholeRecords >= AccountRecord::kMaxRecords) return AccountStatus::kFull;
  int rc = WriteRecordAt(file, wholeRecords, record);
  if (rc != 0) {
    // Leave no torn record behind.
    file.Truncate(int64_t{wholeRecords} * static_cast<int64_t>(AccountRecord::kSize));
    *dosError = rc;
    return AccountStatus::kWriteFailed;
  }
  *number = wholeRecords;
  return AccountStatus::kAdded;
}

}  // namespace

AccountStatus FindOrCreateAccount(const FileOpener& opener, std::string_view path,
                                  std::string_view callerName, Account* account, int* dosError) {
  int ignored = 0;
  if (dosError == nullptr) dosError = &ignored;
  File file;
  if (!OpenHeld(opener, path, &file, dosError)) return AccountStatus::kCannotOpen;
  const std::string name = shared::CallerName(callerName);
  Search s = FindByName(file, name);
  if (s.error != 0) {
    *dosError = s.error;
    return AccountStatus::kCannotOpen;
  }
  if (s.match >= 0) {
    account->record = std::move(s.record);
    account->number = s.match;
    return AccountStatus::kFound;
  }
  AccountRecord fresh;
  fresh.name = name;
  int32_t number = -1;
  AccountStatus status = Append(file, s.wholeRecords, fresh, &number, dosError);
  if (status == AccountStatus::kAdded) {
    account->record = std::move(fresh);
    account->number = number;
  }
  return status;
}

AccountStatus FindAccount(const FileOpener& opener, std::string_view path,
                          std::string_view callerName, Account* account, bool* missing,
                          int* dosError) {
  int ignored = 0;
  if (dosError == nullptr) dosError = &ignored;
  *missing = false;
  File file;
  if (!OpenHeld(opener, path, &file, dosError)) return AccountStatus::kCannotOpen;
  Search s = FindByName(file, shared::CallerName(callerName));
  *dosError = s.error;
  if (s.error != 0) return AccountStatus::kCannotOpen;
  if (s.match < 0) {
    *missing = true;
    return AccountStatus::kCannotOpen;
  }
  account->record = std::move(s.record);
  account->number = s.match;
  return AccountStatus::kFound;
}

AccountStatus RewriteAccount(const FileOpener& opener, std::string_view path, Account* account,
                             int* dosError) {
  int ignored = 0;
  if (dosError == nullptr) dosError = &ignored;
  File file;
  if (!OpenHeld(opener, path, &file, dosError)) return AccountStatus::kCannotOpen;
  // Is the record at our number still ours? Its delete mark is the account editor's
  // and is written back as it is on disk.
  std::array<uint8_t, AccountRecord::kSize> onDisk{};
  size_t got = 0;
  int rc = file.Seek(int64_t{account->number} * static_cast<int64_t>(AccountRecord::kSize));
  if (rc == 0) rc = file.Read(onDisk.data(), onDisk.size(), &got);
  if (rc != 0) {
    *dosError = rc;
    return AccountStatus::kCannotOpen;
  }
  bool ours = false;
  if (got == AccountRecord::kSize) {
    AccountRecord there = AccountRecord::Decode(onDisk);
    ours = shared::IsStoredFormOf(there.name, account->record.name);
    if (ours) account->record.deleteMark = there.deleteMark;
  }
  if (!ours) {
    Search s = FindByName(file, account->record.name);
    if (s.error != 0) {
      *dosError = s.error;
      return AccountStatus::kCannotOpen;
    }
    if (s.match < 0) {
      account->record.deleteMark = 0;
      int32_t number = -1;
      AccountStatus status = Append(file, s.wholeRecords, account->record, &number, dosError);
      if (status == AccountStatus::kAdded) account->number = number;
      return status;
    }
    account->number = s.match;
    account->record.deleteMark = s.record.deleteMark;
  }
  rc = WriteRecordAt(file, account->number, account->record);
  if (rc != 0) {
    *dosError = rc;
    return AccountStatus::kWriteFailed;
  }
  return AccountStatus::kFound;
}

}  // namespace veldc::door
