// Last-read records in the .JLR file, one per user.

#include <algorithm>

#include "platform/dos_error.h"
#include "poster/bases/jam_area.h"
#include "poster/file_ops.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace jam;

namespace {

enum class Search { kFound, kMissing, kFailed };

// Looks for the user's record, kLastReadBatch records at a time; *records is the
// number of whole records in the file.
Search FindUser(DosFile& file, int32_t user, uint8_t* found, uint32_t* at, uint32_t* records) {
  *records = 0;
  if (!RecordCount(file, records)) return Search::kFailed;
  uint8_t batch[JamArea::kLastReadBatch * kLastReadSize];
  for (uint32_t start = 0; start < *records; start += JamArea::kLastReadBatch) {
    size_t got = 0;
    if (!SeekRecord(file, start) || !ReadWithRetry(file, batch, JamArea::kLastReadBatch, &got))
      return Search::kFailed;
    for (size_t i = 0; i < got; ++i) {
      const uint8_t* r = batch + i * kLastReadSize;
      if (shared::GetI32(r + kLrUserNumber) != user) continue;
      std::copy(r, r + kLastReadSize, found);
      *at = start + static_cast<uint32_t>(i);
      return Search::kFound;
    }
    if (got < JamArea::kLastReadBatch) break;
  }
  return Search::kMissing;
}

}  // namespace

int32_t JamArea::GetLastRead(int32_t user) {
  DosFile file;
  AssignFile(file, PathOf(kLastReadExt));
  file.SetOpenMode(0x40);
  if (!FileExists(file.Name())) return 0;
  if (!(readOnly_ ? TryReset(file, kLastReadSize) : ResetWithRetry(file, kLastReadSize))) return 0;
  uint8_t record[kLastReadSize];
  uint32_t at = 0, records = 0;
  const bool found = FindUser(file, user, record, &at, &records) == Search::kFound;
  CloseFile(file);
  return found ? shared::GetI32(record + kLrHighRead) : 0;
}

void JamArea::SetLastRead(int32_t user, int32_t number) {
  if (readOnly_) {
    readError_ = platform::kDosAccessDenied;
    return;
  }
  // Under the base lock, so that two nodes cannot both append a record for one user.
  readError_ = TakeLock();
  if (readError_ != 0) return;
  DosFile file;
  AssignFile(file, PathOf(kLastReadExt));
  file.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(file, kLastReadSize)) {
    readError_ = LastError();
  } else {
    uint8_t record[kLastReadSize];
    uint32_t at = 0, records = 0;
    const Search search = FindUser(file, user, record, &at, &records);
    if (search == Search::kMissing) {
      at = records;  // a torn record at the end is overwritten
      shared::PutI32(record + kLrUserCrc, user);
      shared::PutI32(record + kLrUserNumber, user);
    }
    shared::PutI32(record + kLrLastRead, number);
    shared::PutI32(record + kLrHighRead, number);
    if (search == Search::kFailed) {
      readError_ = LastError();
    } else if (!SeekRecord(file, at) || !WriteWithRetry(file, record, 1)) {
      readError_ = LastError();
    }
    if (!CloseFile(file) && readError_ == 0) readError_ = LastError();
  }
  // Setting the same number again does no harm: a release that failed is reported.
  const uint16_t released = ReleaseLock();
  if (readError_ == 0) readError_ = released;
}

}  // namespace veldc::poster
