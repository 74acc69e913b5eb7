#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "poster/dos_file.h"

// Reads a message text file line by line: CR LF, a CR alone and a LF alone each end
// a line (DOS editors write the first, every Linux tool the last), ^Z is skipped, a
// line longer than 255 characters comes in pieces of 255, and a last line without an
// end is still a line.

namespace veldc::poster {

class TextFileReader {
 public:
  static constexpr size_t kBufferSize = 1024;
  static constexpr size_t kMaxLine = 255;

  // Opens the file read-only, letting others read and write it; false when it cannot.
  bool Open(std::string_view name);
  // The next line; LineAvailable says whether there was one.
  std::string ReadLine();
  bool LineAvailable() const { return lineAvailable_; }
  void Close();

 private:
  void Fill();
  uint8_t NextChar();
  uint8_t PeekChar() const;

  DosFile file_;
  uint8_t buffer_[kBufferSize] = {};
  size_t readPos_ = 1;  // 1-based position in the buffer
  size_t bufferLen_ = 0;
  uint32_t bufferStart_ = 0;  // file position of the buffer's first byte
  uint32_t lineStart_ = 0;    // file position where the current line began
  bool atEnd_ = false;        // a read stopped short: the file has nothing more
  bool lineAvailable_ = false;
  bool afterCr_ = false;  // the last line ended at a CR: a LF next belongs to it
};

}  // namespace veldc::poster
