/*
 * Cuts a file into lines from one buffer: Next hands out views of it and reads another chunk only
 * when the bytes not yet handed out hold no line feed.
 */
#include "importer/line_reader.h"

namespace veldc::importer {

LineReader::LineReader(platform::File& file, size_t chunkSize)
    : file_(file), chunkSize_(chunkSize) {}

int LineReader::Next(std::string_view* line, bool* atEnd) {
  *atEnd = false;
  size_t searchFrom = start_;
  for (;;) {
    size_t lf = buffer_.find('\n', searchFrom);
    if (lf != std::string::npos) {
      *line = std::string_view(buffer_).substr(start_, lf + 1 - start_);
      start_ = lf + 1;
      return 0;
    }
    if (eof_) {
      if (start_ == buffer_.size()) {
        *atEnd = true;
        return 0;
      }
      *line = std::string_view(buffer_).substr(start_);
      start_ = buffer_.size();
      return 0;
    }
    // Keep the unfinished line and read the next chunk behind it.
    buffer_.erase(0, start_);
    start_ = 0;
    // The kept bytes were searched already, so the search goes on with the new ones; a line spread
    // over many chunks is not scanned again from its start.
    searchFrom = buffer_.size();
    buffer_.resize(searchFrom + chunkSize_);
    size_t got = 0;
    int rc = file_.Read(buffer_.data() + searchFrom, chunkSize_, &got);
    buffer_.resize(searchFrom + got);
    if (rc != 0) return rc;
    if (got == 0) eof_ = true;
  }
}

}  // namespace veldc::importer
