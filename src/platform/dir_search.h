#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Directory search the DOS way: a pattern with 8.3 wildcards and an attribute mask.

namespace veldc::platform {

enum FileAttribute : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DirEntry {
  std::string name;        // as it is on disk
  uint8_t attributes = 0;  // archive always; read-only without owner write; hidden for dot names
  int64_t size = 0;
  uint32_t dosDateTime = 0;  // modification time, DOS packed
};

// Finds the regular files matching the pattern (directory part optional, DOS or host
// style), sorted by name. Read-only and archive files are always found; hidden files
// only when `allowed` holds kAttrHidden. Returns 0 (also when nothing matched) or 3
// when the directory does not exist.
int FindFiles(std::string_view pattern, uint8_t allowed, std::vector<DirEntry>* found);

// The same search for the names alone, for callers that scan large directories: a file
// is examined only when its directory entry does not say that it is a regular file.
int FindFileNames(std::string_view pattern, uint8_t allowed, std::vector<std::string>* names);

}  // namespace veldc::platform
