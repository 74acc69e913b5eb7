/*
 * Wraps platform::File in record-based calls that wait out other programs and report through one
 * last-error value. AssignFile binds a name, one of the four open calls sets the record size and
 * opens it, and reads, writes and seeks then work until CloseFile. Access denied is retried for
 * reads, writes and opens other than TryReset, a lock violation for LockWithRetry. Read-ahead has
 * to be requested after the open, because opening, writing, truncating and closing each switch it
 * off.
 */
#include "poster/dos_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dos_error.h"
#include "platform/signals.h"
#include "poster/settings.h"

namespace veldc::poster {
namespace {

// One value serves all files, so it must be read before the next helper call on any file.
// LockRegion and UnlockRegion return their code without storing it here.
uint16_t gLastError = 0;

// Stores the code and turns it into the helpers' return value; a code of 0 also clears an earlier
// failure.
bool Note(int code) {
  gLastError = static_cast<uint16_t>(code);
  return code == 0;
}

// Repeats an attempt while it is refused with `busy`, waiting between attempts; a
// signal that is to end the program ends the waiting too.
template <typename Attempt>
int Retrying(int busy, Attempt attempt) {
  int attempts = RetryCount() < 1 ? 1 : RetryCount();
  int rc = 0;
  for (int i = 1;; ++i) {
    rc = attempt();
    // Success and any code other than busy end the loop at once. There is no wait after the last
    // attempt: three attempts wait at most twice.
    if (rc != busy || i >= attempts || platform::EndSignalWaiting()) return rc;
    WaitBeforeRetry();
  }
}

// Opens the file under its open mode, retried while another open denies access.
bool OpenRetrying(platform::File& handle, const std::string& name, uint8_t mode,
                  platform::Create create, bool retry = true) {
  platform::OpenMode m = platform::OpenModeFromDos(mode);
  m.create = create;
  // The handle may still be open from an earlier open call, so it is released once before the
  // first attempt.
  handle.Close();
  if (!retry) return Note(handle.Open(name, m));
  return Note(Retrying(platform::kDosAccessDenied, [&] { return handle.Open(name, m); }));
}

}  // namespace

uint16_t LastError() {
  return gLastError;
}

bool DosFile::SetReadAhead(size_t bytes) {
  // Dropping first means that a size of 0 or a failed allocation leaves read-ahead off, and reads
  // then go straight to the host.
  DropReadAhead();
  // The block only grows; a smaller request reuses the larger allocation.
  if (bytes > aheadCapacity_) {
    ahead_.reset(new (std::nothrow) uint8_t[bytes]);
    aheadCapacity_ = ahead_ ? bytes : 0;
    if (!ahead_) return false;
  }
  aheadSize_ = bytes;
  return true;
}

int DosFile::ReadAhead(void* buffer, size_t bytes, size_t* got) {
  const uint8_t* at = nullptr;
  const int rc = AheadBytes(bytes, &at, got);
  if (rc == 0) std::memcpy(buffer, at, *got);
  return rc;
}

int DosFile::AheadBytes(size_t bytes, const uint8_t** bytesAt, size_t* got) {
  const int64_t at = file_.Position();
  const int64_t end = aheadStart_ + static_cast<int64_t>(aheadValid_);
  // A request has to lie wholly inside the block. With bytes 0 to 65535 held, 100 bytes at 65500
  // would end at 65600, so a new block is read from 65500. A read past the end of a short last
  // block also asks the host again, and so sees appended data.
  if (aheadValid_ == 0 || at < aheadStart_ || at + static_cast<int64_t>(bytes) > end) {
    // Marked empty before the read, so that a failed read leaves no block that a later call would
    // take for valid.
    aheadValid_ = 0;
    size_t read = 0;
    int rc = Retrying(platform::kDosAccessDenied,
                      [&] { return file_.Read(ahead_.get(), aheadSize_, &read); });
    if (rc != 0) return rc;
    aheadStart_ = at;
    aheadValid_ = read;
  }
  const size_t offset = static_cast<size_t>(at - aheadStart_);
  *got = offset < aheadValid_ ? std::min(bytes, aheadValid_ - offset) : 0;
  *bytesAt = ahead_.get() + offset;
  // Loading a block moves the host position past it, and a hit does not move it at all. The seek
  // puts it just behind the bytes handed out, where a plain read would leave it and where the next
  // call looks.
  return file_.Seek(at + static_cast<int64_t>(*got));
}

bool AssignFile(DosFile& file, std::string_view name) {
  file.DropReadAhead();
  file.file_.Close();
  file.name_ = std::string(name);
  // An empty name is stored all the same, but reported as file not found. The open mode and record
  // size of the DosFile stay as they were.
  return Note(name.empty() ? platform::kDosFileNotFound : 0);
}

bool ResetWithRetry(DosFile& file, size_t recordSize) {
  file.DropReadAhead();
  // A record size of 0 counts as 1, because the record counts are found by dividing by it.
  file.recordSize_ = recordSize == 0 ? 1 : recordSize;
  return OpenRetrying(file.file_, file.name_, file.openMode_, platform::Create::kNo);
}

bool TryReset(DosFile& file, size_t recordSize) {
  file.DropReadAhead();
  file.recordSize_ = recordSize == 0 ? 1 : recordSize;
  return OpenRetrying(file.file_, file.name_, file.openMode_, platform::Create::kNo, false);
}

bool RewriteWithRetry(DosFile& file, size_t recordSize) {
  file.DropReadAhead();
  file.recordSize_ = recordSize == 0 ? 1 : recordSize;
  return OpenRetrying(file.file_, file.name_, file.openMode_, platform::Create::kTruncate);
}

bool OpenOrCreateWithRetry(DosFile& file, size_t recordSize) {
  file.DropReadAhead();
  file.recordSize_ = recordSize == 0 ? 1 : recordSize;
  return OpenRetrying(file.file_, file.name_, file.openMode_, platform::Create::kIfMissing);
}

namespace {

// The end of a read of count records that brought `got` bytes: what ReadWithRetry says.
bool ReadDone(const DosFile& file, int rc, size_t got, size_t count, size_t* read) {
  if (rc != 0) return Note(rc);
  // Only whole records count: 250 bytes at a record size of 100 are 2 records. When 3 were asked
  // for, that succeeds with *read = 2, or fails with kShortRead if no read pointer was given.
  size_t records = got / file.RecordSize();
  if (read != nullptr) {
    *read = records;
    return Note(0);
  }
  return Note(records == count ? 0 : kShortRead);
}

}  // namespace

bool ReadWithRetry(DosFile& file, void* buffer, size_t count, size_t* read) {
  if (read != nullptr) *read = 0;
  if (!file.IsOpen()) return Note(kFileNotOpen);
  size_t bytes = count * file.RecordSize();
  size_t got = 0;
  // With read-ahead off aheadSize_ is 0 and this test is never true. Reads as large as the block
  // or larger bypass it, as it could not save them a host read.
  int rc = bytes < file.aheadSize_ ? file.ReadAhead(buffer, bytes, &got)
                                   : Retrying(platform::kDosAccessDenied, [&] {
                                       return file.Handle().Read(buffer, bytes, &got);
                                     });
  return ReadDone(file, rc, got, count, read);
}

bool ReadInPlace(DosFile& file, void* buffer, size_t count, const uint8_t** bytes, size_t* read) {
  *bytes = static_cast<const uint8_t*>(buffer);
  const size_t wanted = count * file.RecordSize();
  // ReadWithRetry reports the unopened file or fills buffer, which *bytes already points at.
  if (!file.IsOpen() || wanted >= file.aheadSize_) return ReadWithRetry(file, buffer, count, read);
  if (read != nullptr) *read = 0;
  size_t got = 0;
  const int rc = file.AheadBytes(wanted, bytes, &got);
  return ReadDone(file, rc, got, count, read);
}

bool WriteWithRetry(DosFile& file, const void* buffer, size_t count) {
  if (!file.IsOpen()) return Note(kFileNotOpen);
  // The block could hold the old contents of the bytes being written, so it is given up;
  // read-ahead stays off until SetReadAhead is called again.
  file.DropReadAhead();
  size_t bytes = count * file.RecordSize();
  size_t written = 0;
  int rc = Retrying(platform::kDosAccessDenied,
                    [&] { return file.Handle().Write(buffer, bytes, &written); });
  // The host can report success for fewer bytes than asked, which counts as a failure here.
  if (rc == 0 && written != bytes) rc = kShortWrite;
  return Note(rc);
}

bool SeekRecord(DosFile& file, uint32_t record) {
  if (!file.IsOpen()) return Note(kFileNotOpen);
  // The product is formed in 64 bits, so large files do not overflow it. The read-ahead block may
  // stay, since AheadBytes checks it against the position.
  return Note(file.Handle().Seek(int64_t{record} * static_cast<int64_t>(file.RecordSize())));
}

bool SeekEnd(DosFile& file, uint32_t* records) {
  if (!file.IsOpen()) return Note(kFileNotOpen);
  int64_t end = 0;
  int rc = file.Handle().SeekToEnd(&end);
  // A partial record at the end is not counted, yet the position lies behind it: 250 bytes at
  // record size 100 give 2 records and position 250.
  if (rc == 0 && records != nullptr)
    *records = static_cast<uint32_t>(end / static_cast<int64_t>(file.RecordSize()));
  return Note(rc);
}

bool SeekEndBytes(DosFile& file, int64_t* bytes) {
  *bytes = 0;
  if (!file.IsOpen()) return Note(kFileNotOpen);
  return Note(file.Handle().SeekToEnd(bytes));
}

bool SizeInBytes(DosFile& file, int64_t* bytes) {
  *bytes = 0;
  if (!file.IsOpen()) return Note(kFileNotOpen);
  return Note(file.Handle().Size(bytes));
}

bool RecordCount(DosFile& file, uint32_t* records) {
  *records = 0;
  if (!file.IsOpen()) return Note(kFileNotOpen);
  int64_t size = 0;
  int rc = file.Handle().Size(&size);
  if (rc == 0) *records = static_cast<uint32_t>(size / static_cast<int64_t>(file.RecordSize()));
  return Note(rc);
}

bool TruncateRecords(DosFile& file, uint32_t records) {
  if (!file.IsOpen()) return Note(kFileNotOpen);
  // The block may hold bytes beyond the new end, which must not be served afterwards.
  file.DropReadAhead();
  return Note(file.Handle().Truncate(int64_t{records} * static_cast<int64_t>(file.RecordSize())));
}

bool CloseFile(DosFile& file) {
  // Name, open mode and record size survive the close, so the file can be opened again without
  // AssignFile.
  file.DropReadAhead();
  return Note(file.Handle().Close());
}

int LockRegion(DosFile& file, uint32_t offset, uint32_t length) {
  int rc = file.Handle().LockRegion(offset, length);
  return rc == platform::kDosInvalidFunction ? 0 : rc;
}

int UnlockRegion(DosFile& file, uint32_t offset, uint32_t length) {
  int rc = file.Handle().UnlockRegion(offset, length);
  return rc == platform::kDosInvalidFunction ? 0 : rc;
}

int LockWithRetry(DosFile& file, uint32_t offset, uint32_t length) {
  // Locks are refused with their own code, so this waits on a lock violation and returns at once
  // on access denied.
  int rc = Retrying(platform::kDosLockViolation, [&] { return LockRegion(file, offset, length); });
  Note(rc);
  return rc;
}

bool CommitFile(DosFile& file) {
  if (!file.IsOpen()) return Note(kFileNotOpen);
  return Note(file.Handle().Commit());
}

}  // namespace veldc::poster
