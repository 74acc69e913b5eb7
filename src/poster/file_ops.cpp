/*
 * Handles whole files by name: existence, size, block reads and writes at an offset, growing,
 * temporary files and erasing. The block calls open a local DosFile with a record size of 1, so
 * records and offsets are bytes, and close it again before they report success. They return 0 or
 * an error code, mostly the one left in LastError.
 */
#include "poster/file_ops.h"

#include <memory>
#include <new>

#include "platform/file.h"
#include "platform/path.h"
#include "poster/dos_file.h"
#include "poster/text_utils.h"

namespace veldc::poster {

bool FileExists(std::string_view name) {
  return platform::FileExists(name);
}

int64_t FileSizeOf(std::string_view name) {
  platform::FileStatus st = platform::StatFile(name);
  // A result of -1 tells a missing file or a directory from an empty file, which gives 0.
  if (!st.exists || st.directory) return -1;
  return st.size;
}

int ReadBlockAt(std::string_view name, void* buffer, size_t count, uint32_t offset) {
  if (!FileExists(name)) return kMissingFile;
  DosFile file;
  AssignFile(file, name);
  file.SetOpenMode(0x40);
  if (!ResetWithRetry(file, 1)) return LastError();
  if (!SeekRecord(file, offset)) return LastError();
  // Without a count pointer, a file that ends inside the block is a failure.
  if (!ReadWithRetry(file, buffer, count)) return LastError();
  return CloseFile(file) ? 0 : LastError();
}

int WriteBlockAt(std::string_view name, const void* buffer, size_t count, uint32_t offset) {
  DosFile file;
  AssignFile(file, name);
  file.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(file, 1)) return LastError();
  if (!SeekRecord(file, offset)) return LastError();
  // A count of 0 still creates a missing file.
  if (count != 0 && !WriteWithRetry(file, buffer, count)) return LastError();
  return CloseFile(file) ? 0 : LastError();
}

int ExtendFile(std::string_view name, uint32_t size) {
  constexpr size_t kPiece = 8000;
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[kPiece]());
  if (!zeros) return kNoWorkBuffer;
  DosFile file;
  AssignFile(file, name);
  file.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(file, 1)) return LastError();
  uint32_t end = 0;
  if (!SeekEnd(file, &end)) return LastError();
  // Growing from 5000 to 22000 bytes writes 8000, 8000 and 1000 zeros; a file already long enough
  // is left as it is.
  while (end < size) {
    size_t piece = size - end < kPiece ? size - end : kPiece;
    if (!WriteWithRetry(file, zeros.get(), piece)) return LastError();
    end += static_cast<uint32_t>(piece);
  }
  return CloseFile(file) ? 0 : LastError();
}

std::string NewTempFile(std::string_view directory) {
  platform::File file;
  std::string name;
  if (platform::CreateUniqueFile(WithBackslash(directory), &file, &name) != 0) return {};
  if (file.Close() != 0) {
    // The file already exists on disk here, so it is removed rather than left behind under a name
    // the caller never learns.
    platform::RemoveFile(name);
    return {};
  }
  return name;
}

bool EraseFile(std::string_view name) {
  return platform::RemoveFile(name) == 0;
}

}  // namespace veldc::poster
