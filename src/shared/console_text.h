#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

// The console lines of the poster and the lister are CP437 text; a terminal that
// speaks UTF-8 gets them as UTF-8, as the door's local console does.

namespace veldc::shared {

// Whether text for standard output goes out as UTF-8: VELDC_CHARSET decides when it
// names UTF-8 or CP437; otherwise a terminal gets UTF-8 and anything else (a pipe, a
// file) the CP437 bytes as they stand.
bool StandardOutputWantsUtf8();

// A stream buffer that passes CP437 bytes on to another one as UTF-8.
class Cp437ToUtf8Buffer : public std::streambuf {
 public:
  explicit Cp437ToUtf8Buffer(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf* target_;
};

// Bytes for a descriptor written with plain writes: they collect here and go out when
// the buffer is full, on a flush, when it is destroyed and, line-buffered, at the end
// of each line. Output that cannot be written (a reader that has gone) is dropped.
class DescriptorBuffer : public std::streambuf {
 public:
  static constexpr size_t kSize = 4096;

  DescriptorBuffer(int descriptor, bool lineBuffered)
      : descriptor_(descriptor), lineBuffered_(lineBuffered) {}
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes what is pending; false when the descriptor takes no more.
  bool WritePending();

  int descriptor_;
  bool lineBuffered_;
  bool failed_ = false;
  std::string pending_;
};

// Standard output for CP437 text, written to the descriptor without stdio (line by line
// to a terminal), through the UTF-8 conversion when StandardOutputWantsUtf8.
class ConsoleOut {
 public:
  ConsoleOut();
  ConsoleOut(const ConsoleOut&) = delete;
  ConsoleOut& operator=(const ConsoleOut&) = delete;

  std::ostream& stream() { return out_; }

 private:
  bool terminal_;
  DescriptorBuffer raw_;
  Cp437ToUtf8Buffer utf8_;
  std::ostream out_;
};

}  // namespace veldc::shared
