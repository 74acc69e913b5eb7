#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Whole-file operations of the drivers, each opening and closing the file itself.
// Codes: 0 success, else the DOS code of the first failing step.

namespace veldc::poster {

inline constexpr int kMissingFile = 8888;  // ReadBlockAt on a file that does not exist
inline constexpr int kNoWorkBuffer = 10;   // ExtendFile could not get its buffer

// True when the name is an existing file (not a directory).
bool FileExists(std::string_view name);
// The file's size in bytes; -1 when it does not exist.
int64_t FileSizeOf(std::string_view name);
// Reads count bytes at the offset (open mode 0x40); 8888 when the file is missing.
int ReadBlockAt(std::string_view name, void* buffer, size_t count, uint32_t offset);
// Writes count bytes at the offset (open mode 0x42), creating the file when missing;
// with count 0 it only makes sure the file exists.
int WriteBlockAt(std::string_view name, const void* buffer, size_t count, uint32_t offset);
// Grows the file (created when missing) with zero bytes to the given size; a file
// already that long is left alone.
int ExtendFile(std::string_view name, uint32_t size);
// The full name of a new empty file under a unique name in the directory, for the
// caller to open and fill; empty when none could be created.
std::string NewTempFile(std::string_view directory);
// Deletes the file; false when it could not be deleted.
bool EraseFile(std::string_view name);

}  // namespace veldc::poster
