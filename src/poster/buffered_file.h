#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "poster/dos_file.h"

// A random-access file read and written through one buffer of a size chosen at
// construction: whole buffers go to and come from the disk, and a dirty buffer is
// written out when the position leaves it.

namespace veldc::poster {

class BufferedFile {
 public:
  // Nothing when the buffer cannot be allocated (or its size is 0).
  static std::unique_ptr<BufferedFile> Make(size_t bufferSize);

  virtual ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Opens the file in the DOS open mode, creating it when missing; a file already open
  // is closed first (and a failed close fails the open).
  virtual bool Open(std::string_view name, uint8_t mode);
  // The same for a file that must exist already: a missing one is not created.
  bool OpenExisting(std::string_view name, uint8_t mode);
  // Writes a dirty buffer, then closes; true when both worked (or nothing was open).
  virtual bool Close();
  // Reads up to count bytes at the position; *read is how many arrived (fewer at the end).
  virtual bool Read(void* buffer, size_t count, size_t* read);
  virtual bool Write(const void* buffer, size_t count);
  // Moves to a position; a failed Seek leaves the position unchanged.
  virtual bool Seek(uint32_t position);
  // Writes the buffer when it holds bytes not yet written.
  virtual bool Flush();
  // The size of the file on disk (bytes still in the buffer not counted).
  virtual uint32_t Size();
  // Writes the buffer, then makes the host write the file's data to disk; false when
  // either failed.
  bool Commit();

  uint32_t Position() const { return position_; }
  bool IsOpen() const { return open_; }

 protected:
  BufferedFile(std::unique_ptr<uint8_t[]> buffer, size_t bufferSize);

 private:
  bool OpenFile(std::string_view name, uint8_t mode, bool create);
  // True when the position can be served from the buffer as it is.
  bool Covers(uint32_t position) const;

  DosFile file_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t bufferSize_;
  int64_t bufferStart_ = -10;  // file position of the buffer's first byte; -10: none
  size_t valid_ = 0;           // meaningful bytes in the buffer
  uint32_t knownSize_ = 0;     // the file's size as last known
  bool dirty_ = false;
  bool open_ = false;
  uint32_t position_ = 0;
};

}  // namespace veldc::poster
