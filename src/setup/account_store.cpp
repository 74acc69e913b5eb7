/*
 * Each operation opens the account file through OpenHeld, does its work on fixed-size records
 * found by index, and lets the hold end with its local file object. Changes to one record read it
 * again under that same hold before writing, so they start from what is on disk. Compact instead
 * reads everything, builds the new contents in memory and swaps files. Results go through
 * pointers, and the return value is 0 or the code of the first step that failed.
 */
#include "setup/account_store.h"

#include <array>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/signals.h"

namespace veldc::setup {
namespace {

using platform::File;
using shared::AccountRecord;

constexpr int kPauseMs = 10;

// The index is widened to 64 bits before the multiplication, so a large index cannot overflow a
// 32-bit product.
int64_t Offset(int32_t index) {
  return int64_t{index} * static_cast<int64_t>(AccountRecord::kSize);
}

// Integer division drops an incomplete record at the end: a file of two and a half records counts
// as 2.
int CountIn(const File& file, int32_t* count) {
  int64_t size = 0;
  int rc = file.Size(&size);
  *count = static_cast<int32_t>(size / static_cast<int64_t>(AccountRecord::kSize));
  return rc;
}

// A short read is an error too, so an index at or past the end gives a read fault and leaves
// *record untouched.
int ReadAt(File& file, int32_t index, AccountRecord* record) {
  std::array<uint8_t, AccountRecord::kSize> bytes{};
  size_t got = 0;
  int rc = file.Seek(Offset(index));
  if (rc == 0) rc = file.Read(bytes.data(), bytes.size(), &got);
  if (rc != 0) return rc;
  if (got != bytes.size()) return platform::kDosReadFault;
  *record = AccountRecord::Decode(bytes);
  return 0;
}

int WriteAt(File& file, int32_t index, const AccountRecord& record) {
  std::array<uint8_t, AccountRecord::kSize> bytes = record.Encode();
  int rc = file.Seek(Offset(index));
  if (rc == 0) rc = file.Write(bytes.data(), bytes.size());
  return rc;
}

}  // namespace

// The temp path is built from path_, because the parameter has already been moved from. This
// relies on path_ being declared before tempPath_ in the class.
AccountStore::AccountStore(std::string path, int64_t patienceMs)
    : path_(std::move(path)),
      tempPath_(platform::DirectoryPart(path_) + std::string(kAccountTempName)),
      patienceMs_(patienceMs) {}

// Tries at least once, even with a patience of 0. Only an access-denied result is tried again;
// success or another error returns at once, and when the patience runs out the caller gets the
// access-denied code.
int AccountStore::OpenHeld(File* file, platform::Create create) {
  const platform::OpenMode mode{platform::Access::kReadWrite, platform::Share::kDenyAll, create};
  const int64_t start = platform::MonotonicMs();
  for (;;) {
    int rc = file->Open(path_, mode);
    if (rc != platform::kDosAccessDenied || platform::MonotonicMs() - start >= patienceMs_)
      return rc;
    platform::SleepMs(kPauseMs);
  }
}

// Works on a file the caller already holds, so Compact can read and replace under one hold. An
// empty file gives an empty list and 0.
int AccountStore::ReadAll(File& file, std::vector<AccountRecord>* records) {
  records->clear();
  int32_t count = 0;
  int rc = CountIn(file, &count);
  if (rc != 0) return rc;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * AccountRecord::kSize);
  size_t got = 0;
  rc = file.Seek(0);
  if (rc == 0) rc = file.Read(bytes.data(), bytes.size(), &got);
  if (rc != 0) return rc;
  if (got != bytes.size()) return platform::kDosReadFault;
  records->reserve(static_cast<size_t>(count));
  for (size_t at = 0; at < bytes.size(); at += AccountRecord::kSize)
    records->push_back(
        AccountRecord::Decode(std::span<const uint8_t>(bytes.data() + at, AccountRecord::kSize)));
  return 0;
}

int AccountStore::Count(int32_t* count) {
  *count = 0;
  File file;
  int rc = OpenHeld(&file, platform::Create::kIfMissing);
  if (rc == 0) rc = CountIn(file, count);
  return rc;
}

int AccountStore::ReadPage(int32_t first, int32_t wanted, std::vector<AccountRecord>* records,
                           int32_t* count) {
  records->clear();
  *count = 0;
  File file;
  int rc = OpenHeld(&file, platform::Create::kIfMissing);
  if (rc == 0) rc = CountIn(file, count);
  // Stops at the end of the file or at the first failed read, so the page may be shorter than
  // wanted; records read before a failure stay in the list.
  for (int32_t i = first; rc == 0 && i < *count && i < first + wanted; ++i) {
    AccountRecord r;
    rc = ReadAt(file, i, &r);
    if (rc == 0) records->push_back(std::move(r));
  }
  return rc;
}

int AccountStore::Read(int32_t index, AccountRecord* record) {
  File file;
  int rc = OpenHeld(&file, platform::Create::kIfMissing);
  if (rc == 0) rc = ReadAt(file, index, record);
  return rc;
}

int AccountStore::Update(int32_t index, const AccountRecord& before, const AccountRecord& after,
                         AccountRecord* previous, AccountRecord* stored) {
  File file;
  int rc = OpenHeld(&file, platform::Create::kNo);
  AccountRecord now;
  if (rc == 0) rc = ReadAt(file, index, &now);
  // Past this point the record is known; *previous is set even if the write then fails, while
  // *stored is set only after a successful write.
  if (rc != 0) return rc;
  *previous = now;
  // Example: the sysop saw a balance of 100 and changed only the name, while a door wrote 250.
  // Before and after both hold 100, so 250 stays. Had the sysop entered 120, 120 would replace the
  // 250.
  if (after.name != before.name) now.name = after.name;
  if (after.balance != before.balance) now.balance = after.balance;
  if (after.total != before.total) now.total = after.total;
  rc = WriteAt(file, index, now);
  if (rc == 0) *stored = now;
  return rc;
}

int AccountStore::ToggleMark(int32_t index, AccountRecord* stored) {
  File file;
  int rc = OpenHeld(&file, platform::Create::kNo);
  AccountRecord now;
  if (rc == 0) rc = ReadAt(file, index, &now);
  if (rc != 0) return rc;
  // Any nonzero mark counts as set and becomes 0, not just 1.
  now.deleteMark = now.deleteMark == 0 ? 1 : 0;
  rc = WriteAt(file, index, now);
  if (rc == 0) *stored = now;
  return rc;
}

// With three whole records and a torn fourth, the new record goes to index 3 and the count becomes
// 4.
int AccountStore::Append(const AccountRecord& record, int32_t* index, int32_t* count) {
  File file;
  int rc = OpenHeld(&file, platform::Create::kIfMissing);
  int32_t whole = 0;
  if (rc == 0) rc = CountIn(file, &whole);
  if (rc != 0) return rc;
  // After the last whole record: a torn one at the end is overwritten.
  rc = WriteAt(file, whole, record);
  // Cutting back to the whole records keeps a half-written one from staying at the end. *index and
  // *count are not set.
  if (rc != 0) {
    file.Truncate(Offset(whole));
    return rc;
  }
  *index = whole;
  *count = whole + 1;
  return 0;
}

// A file that cannot be opened or read reports no marks, so the caller cannot tell failure from a
// clean list.
bool AccountStore::AnyMarked() {
  File file;
  std::vector<AccountRecord> records;
  if (OpenHeld(&file, platform::Create::kIfMissing) != 0 || ReadAll(file, &records) != 0)
    return false;
  for (const AccountRecord& r : records)
    if (r.deleteMark != 0) return true;
  return false;
}

CompactResult AccountStore::Compact(bool dropMarked) {
  CompactResult result;
  // A hang-up or termination waits until the new file has its name.
  platform::EndSignalsDeferred signals;
  File users;
  result.error = OpenHeld(&users, platform::Create::kNo);
  std::vector<AccountRecord> records;
  if (result.error == 0) result.error = ReadAll(users, &records);
  if (result.error != 0) {
    result.failedFile = path_;
    return result;
  }

  std::vector<uint8_t> bytes;
  bytes.reserve(records.size() * AccountRecord::kSize);
  for (AccountRecord& r : records) {
    // The copy in removed is taken before the mark would be cleared, so it still carries its mark.
    if (r.deleteMark != 0 && dropMarked) {
      ++result.dropped;
      result.removed.push_back(r);
      continue;
    }
    r.deleteMark = 0;
    auto image = r.Encode();
    bytes.insert(bytes.end(), image.begin(), image.end());
    ++result.kept;
  }

  File temp;
  int rc = temp.Open(tempPath_, {platform::Access::kWrite, platform::Share::kDenyAll,
                                 platform::Create::kTruncate});
  if (rc == 0) rc = temp.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = temp.Commit();
  // Closed whatever happened before, but a close error counts only when no earlier step failed, so
  // the first cause is the one reported.
  int closed = temp.Close();
  if (rc == 0) rc = closed;
  if (rc == 0) {
    // Still holding the old file: a door waiting for it opens the new one next.
    const platform::Replacement replaced = platform::ReplaceFile(tempPath_, path_);
    // An error beside a completed replacement goes to syncError, not error, because the counts and
    // the removed list describe the file now in use.
    if (replaced.replaced) {
      // Every program reads the new file from now on: the compaction has happened.
      result.syncError = replaced.error;
      return result;
    }
    rc = replaced.error;
    result.failedFile = path_;
  } else {
    result.failedFile = tempPath_;
  }
  if (rc != 0) {
    platform::RemoveFile(tempPath_);
    result.error = rc;
    // The account file is unchanged here, so the counts and the list must not claim that records
    // were dropped.
    result.kept = result.dropped = 0;
    result.removed.clear();
  }
  return result;
}

}  // namespace veldc::setup
