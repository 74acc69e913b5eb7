#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"

// A directory search for message text files: plain and read-only files match,
// hidden files and directories do not.

namespace veldc::poster {

class FileSearch {
 public:
  // Expands the pattern to a full path and finds its first match.
  void FindFirst(std::string_view pattern);
  void FindNext();
  // True while the last step found a file.
  bool Found() const { return status_ == 0; }
  // The name of the found file as it is on disk; empty when none.
  std::string FoundName() const;
  // The directory of the expanded pattern followed by FoundName.
  std::string FoundPath() const;
  // The directory of the expanded pattern, ending in a separator.
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  std::vector<std::string> names_;
  size_t next_ = 0;
  int status_ = 1;  // 1 before the first search
};

// The pattern as a full path: relative ones are taken from the current directory.
std::string ExpandPath(std::string_view pattern);

}  // namespace veldc::poster
