#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

// Files the way the message base drivers use them: a name bound first, a DOS open
// mode, fixed-size records, and opens, reads and writes that retry while another
// program holds the file. Every operation sets LastError: 0 when it worked, else the
// DOS code of the failure (100 for a short read, 101 for a short write).

namespace veldc::poster {

inline constexpr uint16_t kShortRead = 100;
inline constexpr uint16_t kShortWrite = 101;
inline constexpr uint16_t kFileNotOpen = 103;
// The read-ahead block of a file walked record by record (see SetReadAhead).
inline constexpr size_t kReadAheadBlock = 64 * 1024;

class DosFile {
 public:
  const std::string& Name() const { return name_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // The DOS open-mode byte the next open uses (0x40, 0x42, 0x22, ...).
  void SetOpenMode(uint8_t mode) { openMode_ = mode; }
  uint8_t OpenMode() const { return openMode_; }
  size_t RecordSize() const { return recordSize_; }
  platform::File& Handle() { return file_; }

  // For a file opened for reading only: ReadWithRetry serves reads smaller than `bytes`
  // from one block of that size read at once, so that a walk over many small records
  // costs one host read per block. What another program writes into a block already
  // read is seen once a read leaves it. Holds until the file is opened again or closed;
  // 0 turns it off. False when the block cannot be allocated.
  bool SetReadAhead(size_t bytes);

 private:
  friend bool AssignFile(DosFile& file, std::string_view name);
  friend bool ResetWithRetry(DosFile& file, size_t recordSize);
  friend bool RewriteWithRetry(DosFile& file, size_t recordSize);
  friend bool OpenOrCreateWithRetry(DosFile& file, size_t recordSize);
  friend bool TryReset(DosFile& file, size_t recordSize);
  friend bool ReadWithRetry(DosFile& file, void* buffer, size_t count, size_t* read);
  friend bool ReadInPlace(DosFile& file, void* buffer, size_t count, const uint8_t** bytes,
                          size_t* read);
  friend bool WriteWithRetry(DosFile& file, const void* buffer, size_t count);
  friend bool TruncateRecords(DosFile& file, uint32_t records);
  friend bool CloseFile(DosFile& file);

  // The bytes of the read-ahead block, read from the current position.
  int ReadAhead(void* buffer, size_t bytes, size_t* got);
  // The same bytes where the block holds them.
  int AheadBytes(size_t bytes, const uint8_t** at, size_t* got);
  void DropReadAhead() {
    aheadSize_ = 0;
    aheadValid_ = 0;
  }

  platform::File file_;
  std::string name_;
  uint8_t openMode_ = 0x42;
  size_t recordSize_ = 1;
  std::unique_ptr<uint8_t[]> ahead_;  // the read-ahead block, aheadSize_ bytes when on
  size_t aheadCapacity_ = 0;
  size_t aheadSize_ = 0;
  int64_t aheadStart_ = 0;  // file position of its first byte
  size_t aheadValid_ = 0;   // bytes it holds
};

// The code of the last failure seen by the file helpers; 0 when the last one worked.
uint16_t LastError();

// Binds the name (closing a file still open under the old one); false for an empty name.
bool AssignFile(DosFile& file, std::string_view name);
// Opens the existing file in its open mode; while access is denied (5) it tries
// again after LockRetryDelay, RetryCount attempts in all.
bool ResetWithRetry(DosFile& file, size_t recordSize);
// Opens the existing file in its open mode at one attempt, without waiting for a
// program that holds it.
bool TryReset(DosFile& file, size_t recordSize);
// Creates the file empty (or empties it), retried the same way.
bool RewriteWithRetry(DosFile& file, size_t recordSize);
// Opens the file, or creates it empty when it does not exist; never empties an existing
// one, so two programs creating the same file at once cannot wipe each other's data.
bool OpenOrCreateWithRetry(DosFile& file, size_t recordSize);
// Reads count records at the current position. With `read`, *read is the number of
// whole records that arrived and a short read is no failure; without it a short read
// fails with 100.
bool ReadWithRetry(DosFile& file, void* buffer, size_t count, size_t* read = nullptr);
// The same read without the copy where the read-ahead block holds the records: *bytes
// points at them there (until the file is next used), else at `buffer`, which takes
// them as ReadWithRetry would.
bool ReadInPlace(DosFile& file, void* buffer, size_t count, const uint8_t** bytes,
                 size_t* read = nullptr);
// Writes count records at the current position.
bool WriteWithRetry(DosFile& file, const void* buffer, size_t count);
// Moves to a record; false (and LastError) on failure.
bool SeekRecord(DosFile& file, uint32_t record);
// Moves to the end; *records (when given) is the number of whole records before it.
bool SeekEnd(DosFile& file, uint32_t* records = nullptr);
// Moves to the end; *bytes is the size of the file in bytes.
bool SeekEndBytes(DosFile& file, int64_t* bytes);
// The size of the open file in bytes; false on failure.
bool SizeInBytes(DosFile& file, int64_t* bytes);
// The number of whole records in the open file; false on failure.
bool RecordCount(DosFile& file, uint32_t* records);
// Cuts the open file to the given number of records.
bool TruncateRecords(DosFile& file, uint32_t records);
// Closes the file; false (and LastError) when the close failed.
bool CloseFile(DosFile& file);

// Region locks on 32-bit offsets: 0, or the DOS code (33 when another open holds an
// overlapping lock). A host without locking (code 1) counts as locked.
int LockRegion(DosFile& file, uint32_t offset, uint32_t length);
int UnlockRegion(DosFile& file, uint32_t offset, uint32_t length);
// LockRegion retried after LockRetryDelay while the result is 33, RetryCount attempts
// in all (about 15 seconds).
int LockWithRetry(DosFile& file, uint32_t offset, uint32_t length);
// Writes the file's buffers to disk; false (and LastError) when the host could not.
bool CommitFile(DosFile& file);

}  // namespace veldc::poster
