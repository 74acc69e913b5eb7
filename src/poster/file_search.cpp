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
  names_.clear();
  next_ = 0;
  // Only the names are needed: a file is looked at only when its entry does not say
  // that it is a regular one.
  int rc = platform::FindFileNames(full, platform::kAttrReadOnly | platform::kAttrArchive, &names_);
  if (rc != 0) {
    names_.clear();
    status_ = rc;
    return;
  }
  FindNext();
}

void FileSearch::FindNext() {
  if (next_ < names_.size()) {
    ++next_;
    status_ = 0;
  } else {
    next_ = names_.size() + 1;
    status_ = platform::kDosFileNotFound;
  }
}

std::string FileSearch::FoundName() const {
  if (!Found()) return {};
  return names_[next_ - 1];
}

std::string FileSearch::FoundPath() const {
  return Found() ? directory_ + FoundName() : std::string();
}

}  // namespace veldc::poster
