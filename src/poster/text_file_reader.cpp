#include "poster/text_file_reader.h"

namespace veldc::poster {

bool TextFileReader::Open(std::string_view name) {
  Close();
  AssignFile(file_, name);
  file_.SetOpenMode(0x40);
  if (!ResetWithRetry(file_, 1)) return false;
  bufferStart_ = 0;
  bufferLen_ = 0;
  atEnd_ = false;
  afterCr_ = false;
  Fill();
  lineAvailable_ = bufferLen_ > 0;
  return true;
}

void TextFileReader::Close() {
  if (file_.IsOpen()) CloseFile(file_);
  bufferLen_ = 0;
  readPos_ = 1;
  lineAvailable_ = false;
}

void TextFileReader::Fill() {
  // The file is read from start to end, so the next buffer starts where this one ended.
  bufferStart_ += static_cast<uint32_t>(bufferLen_);
  size_t got = 0;
  // A read gives less than asked only at the end of the file; a failed read counts as
  // the end too.
  if (!atEnd_ && !ReadWithRetry(file_, buffer_, kBufferSize, &got)) got = 0;
  atEnd_ = got < kBufferSize;
  bufferLen_ = got;
  readPos_ = 1;
}

uint8_t TextFileReader::PeekChar() const {
  return bufferLen_ > 0 ? buffer_[readPos_ - 1] : 0;
}

uint8_t TextFileReader::NextChar() {
  if (bufferLen_ == 0) return 0;
  uint8_t c = buffer_[readPos_ - 1];
  if (++readPos_ > bufferLen_) Fill();
  return c;
}

std::string TextFileReader::ReadLine() {
  std::string line;
  lineAvailable_ = false;
  if (!file_.IsOpen()) return line;
  if (afterCr_ && bufferLen_ > 0 && PeekChar() == '\n') NextChar();
  afterCr_ = false;
  lineStart_ = bufferStart_ + static_cast<uint32_t>(readPos_ - 1);
  while (line.size() < kMaxLine) {
    if (bufferLen_ == 0) break;  // end of file
    uint8_t c = NextChar();
    if (c == 26) continue;
    if (c == '\r' || c == '\n') {
      afterCr_ = c == '\r';
      lineAvailable_ = true;
      break;
    }
    line += static_cast<char>(c);
    lineAvailable_ = true;
  }
  return line;
}

}  // namespace veldc::poster
