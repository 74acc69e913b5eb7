#include "poster/file_search.h"

#include "platform/dos_error.h"
#include "platform/path.h"

namespace veldc::poster {

std::string ExpandPath(std::string_view pattern) {
  bool absolute = !pattern.empty() && (pattern[0] == '/' || pattern[0] == '\\');
  bool drive = pattern.size() >= 2 && pattern[1] == ':';
  if (absolute || drive) return std::string(pattern);
  return platform::WithTrailingSeparator(platform::CurrentDirectory()) + std::string(pattern);
}

void FileSearch::FindFirst(std::string_view pattern) {
  std::string full = ExpandPath(pattern);
  directory_ = platform::DirectoryPart(full);
  entries_.clear();
  next_ = 0;
  int rc = platform::FindFiles(full, platform::kAttrReadOnly | platform::kAttrArchive, &entries_);
  if (rc != 0) {
    entries_.clear();
    status_ = rc;
    return;
  }
  FindNext();
}

void FileSearch::FindNext() {
  if (next_ < entries_.size()) {
    ++next_;
    status_ = 0;
  } else {
    next_ = entries_.size() + 1;
    status_ = platform::kDosFileNotFound;
  }
}

std::string FileSearch::FoundName() const {
  if (!Found()) return {};
  return entries_[next_ - 1].name;
}

std::string FileSearch::FoundPath() const {
  return Found() ? directory_ + FoundName() : std::string();
}

}  // namespace veldc::poster
