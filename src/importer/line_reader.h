#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"

// Reads a text file line by line in large chunks, so that a stock file of millions
// of records costs one read per chunk rather than one per line.

namespace veldc::importer {

class LineReader {
 public:
  explicit LineReader(platform::File& file, size_t chunkSize = 64 * 1024);

  // The next line with its line feed (the last line may have none). Returns 0 with
  // *line set; 0 with *atEnd true after the last line; or the DOS code of a failed read.
  // The view stays valid until the next call.
  int Next(std::string_view* line, bool* atEnd);

 private:
  platform::File& file_;
  size_t chunkSize_;
  std::string buffer_;
  size_t start_ = 0;
  bool eof_ = false;
};

}  // namespace veldc::importer
