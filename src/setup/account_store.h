#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "shared/account_record.h"

// VELDCHIT.USR as the account editor uses it while doors run. Every operation holds
// the file the way a door does (deny-all, for the moment of that one operation, trying
// again while a door has it), so that a door and the editor never write over each
// other's change.

namespace veldc::setup {

constexpr std::string_view kAccountFileName = "VELDCHIT.USR";
constexpr std::string_view kAccountTempName = "USER.TMP";

struct CompactResult {
  int error = 0;                               // 0, or the DOS code of the failed step
  std::string failedFile;                      // the file that failed (VELDCHIT.USR or USER.TMP)
  int32_t kept = 0;                            // records in the new file
  int32_t dropped = 0;                         // marked records left out
  std::vector<shared::AccountRecord> removed;  // those records, as they were
  // With error 0: the DOS code of a failure to put the directory on disk after the new
  // file took the name. The file is rewritten, but a crash may bring the old one back.
  int syncError = 0;
};

class AccountStore {
 public:
  // `path` is the account file; USER.TMP lies beside it. An open that a door denies
  // is tried again for up to `patienceMs`.
  explicit AccountStore(std::string path, int64_t patienceMs = 20000);

  const std::string& path() const { return path_; }
  const std::string& tempPath() const { return tempPath_; }

  // Whole records in the file (a torn one at the end is not counted); the file is
  // created empty when it is missing. 0 or a DOS code.
  int Count(int32_t* count);
  // Up to `wanted` records from `first`, and the count. 0 or a DOS code.
  int ReadPage(int32_t first, int32_t wanted, std::vector<shared::AccountRecord>* records,
               int32_t* count);
  int Read(int32_t index, shared::AccountRecord* record);
  // The sysop's edit of record `index`: read again under the hold, and only the fields
  // that differ between `before` and `after` are changed, so that a balance a door
  // wrote meanwhile stays unless the sysop changed the balance too. *previous is the
  // record as it was on disk, *stored the record as written.
  int Update(int32_t index, const shared::AccountRecord& before, const shared::AccountRecord& after,
             shared::AccountRecord* previous, shared::AccountRecord* stored);
  // Inverts the delete mark of record `index`; *stored is the record as written.
  int ToggleMark(int32_t index, shared::AccountRecord* stored);
  // Adds the record after the last whole one; *index is where it went, *count the new
  // number of records.
  int Append(const shared::AccountRecord& record, int32_t* index, int32_t* count);
  // True when some record carries a delete mark (left by an editor that was stopped).
  bool AnyMarked();

  // Rewrites the file without its marked records (`dropMarked`) or with every mark
  // cleared. The file is held deny-all throughout and read again under the hold; the
  // new contents go into USER.TMP, which is put on disk and then takes the name
  // VELDCHIT.USR in one step, so no moment exists without an account file. When any
  // step fails VELDCHIT.USR stays as it was and USER.TMP is removed.
  CompactResult Compact(bool dropMarked);

 private:
  int OpenHeld(platform::File* file, platform::Create create);
  int ReadAll(platform::File& file, std::vector<shared::AccountRecord>* records);

  std::string path_;
  std::string tempPath_;
  int64_t patienceMs_;
};

}  // namespace veldc::setup
