/*
 * Serves byte reads and writes at any position from one window of the file held in memory. Read
 * and Write both go through Seek, which moves the window when the position leaves it and first
 * writes out changed bytes. Changed bytes reach the file only through Flush, so Close and Commit
 * call it before they act on the handle. The file is opened with records of one byte, which makes
 * the record counts of the DosFile functions byte counts.
 */
#include "poster/buffered_file.h"

#include <cstring>
#include <new>

#include "poster/file_ops.h"

namespace veldc::poster {

std::unique_ptr<BufferedFile> BufferedFile::Make(size_t bufferSize) {
  if (bufferSize == 0) return nullptr;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]);
  if (!buffer) return nullptr;
  return std::unique_ptr<BufferedFile>(new (std::nothrow)
                                           BufferedFile(std::move(buffer), bufferSize));
}

BufferedFile::BufferedFile(std::unique_ptr<uint8_t[]> buffer, size_t bufferSize)
    : buffer_(std::move(buffer)), bufferSize_(bufferSize) {}

// The result is lost here; a caller that must know whether the last bytes were written calls Close
// itself.
BufferedFile::~BufferedFile() {
  Close();
}

bool BufferedFile::Open(std::string_view name, uint8_t mode) {
  return OpenFile(name, mode, true);
}

bool BufferedFile::OpenExisting(std::string_view name, uint8_t mode) {
  return OpenFile(name, mode, false);
}

bool BufferedFile::OpenFile(std::string_view name, uint8_t mode, bool create) {
  if (open_ && !Close()) return false;
  AssignFile(file_, name);
  file_.SetOpenMode(mode);
  open_ = create ? OpenOrCreateWithRetry(file_, 1) : ResetWithRetry(file_, 1);
  position_ = 0;
  bufferStart_ = -10;
  valid_ = 0;
  dirty_ = false;
  knownSize_ = open_ ? Size() : 0;
  return open_;
}

bool BufferedFile::Close() {
  if (!open_) return true;
  bool flushed = !dirty_ || Flush();
  bool closed = CloseFile(file_);
  if (flushed && closed) open_ = false;
  return flushed && closed;
}

// With 100 valid bytes from position 0 in a 4096-byte buffer, position 100 is covered and 101 is
// not, since byte 100 would be a gap of unknown content.
bool BufferedFile::Covers(uint32_t position) const {
  if (bufferStart_ < 0 || position < bufferStart_) return false;
  uint64_t offset = position - static_cast<uint64_t>(bufferStart_);
  // The end of the valid bytes still belongs to the buffer while there is room after
  // it: that is where appended bytes go.
  return offset < valid_ || (offset == valid_ && offset < bufferSize_);
}

bool BufferedFile::Seek(uint32_t position) {
  if (!open_) return false;
  if (!Covers(position)) {
    if (dirty_ && !Flush()) return false;
    if (!SeekRecord(file_, position)) return false;
    size_t got = 0;
    // At or past the known end there is nothing to read; the window starts empty and Write fills
    // it.
    if (position < knownSize_ && !ReadWithRetry(file_, buffer_.get(), bufferSize_, &got))
      return false;
    bufferStart_ = position;
    valid_ = got;
  }
  position_ = position;
  return true;
}

bool BufferedFile::Read(void* buffer, size_t count, size_t* read) {
  *read = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (*read < count) {
    // Loads the next window once the last one is used up. With a 10-byte buffer, a request for 30
    // bytes of a 25-byte file takes 10, 10 and 5, then finds nothing available and returns true
    // with 25.
    if (!Seek(position_)) return false;
    size_t offset = position_ - static_cast<size_t>(bufferStart_);
    size_t available = valid_ - offset;
    if (available == 0) break;  // end of the file
    size_t n = count - *read < available ? count - *read : available;
    std::memcpy(out + *read, buffer_.get() + offset, n);
    *read += n;
    position_ += static_cast<uint32_t>(n);
  }
  return true;
}

bool BufferedFile::Write(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    // Seek loads the bytes around the position first, so a small overwrite keeps its neighbours
    // when Flush writes the window back whole. It also leaves at least one byte of room, so the
    // loop advances.
    if (!Seek(position_)) return false;
    size_t offset = position_ - static_cast<size_t>(bufferStart_);
    size_t room = bufferSize_ - offset;
    size_t n = count - done < room ? count - done : room;
    std::memcpy(buffer_.get() + offset, in + done, n);
    if (offset + n > valid_) valid_ = offset + n;
    dirty_ = true;
    done += n;
    position_ += static_cast<uint32_t>(n);
  }
  return true;
}

bool BufferedFile::Flush() {
  if (!open_) return false;
  if (!dirty_) return true;
  // Loading the window moved the file's own position past it, so go back to its start.
  if (!SeekRecord(file_, static_cast<uint32_t>(bufferStart_))) return false;
  if (!WriteWithRetry(file_, buffer_.get(), valid_)) return false;
  uint32_t end = static_cast<uint32_t>(bufferStart_ + static_cast<int64_t>(valid_));
  // Without this, a later Seek to appended bytes would take them for past the end and not read
  // them back.
  if (end > knownSize_) knownSize_ = end;
  dirty_ = false;
  return true;
}

bool BufferedFile::Commit() {
  if (!open_ || !Flush()) return false;
  return file_.Handle().Commit() == 0;
}

uint32_t BufferedFile::Size() {
  if (!file_.IsOpen()) return 0;
  uint32_t records = 0;
  RecordCount(file_, &records);
  return records;
}

}  // namespace veldc::poster
