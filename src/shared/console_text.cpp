/*
 * Sends CP437 text to standard output through a chain of stream buffers. ConsoleOut's stream feeds
 * either a DescriptorBuffer directly or a Cp437ToUtf8Buffer that converts the text and passes it
 * on to the same DescriptorBuffer. There the bytes collect until WritePending sends them; once a
 * write has failed, that buffer refuses further output.
 */
#include "shared/console_text.h"

#include <string>

#include "platform/caller_line.h"
#include "platform/environment.h"
#include "shared/ascii.h"
#include "shared/cp437.h"

namespace veldc::shared {
namespace {

// "UTF-8", "utf8", "UTF_8" all name the same charset.
std::string CharsetKey(std::string_view name) {
  std::string key;
  for (char ch : name)
    if (ch != '-' && ch != '_') key.push_back(AsciiUpper(ch));
  return key;
}

bool WantsUtf8(bool terminal) {
  if (std::optional<std::string> charset = platform::GetEnv("VELDC_CHARSET")) {
    const std::string key = CharsetKey(*charset);
    if (key == "UTF8") return true;
    if (key == "CP437") return false;
  }
  return terminal;
}

}  // namespace

bool StandardOutputWantsUtf8() {
  return WantsUtf8(platform::IsTerminal(1));
}

Cp437ToUtf8Buffer::int_type Cp437ToUtf8Buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  // No put area is set up, so single characters arrive here and go on as a run of one.
  const char byte = traits_type::to_char_type(ch);
  return xsputn(&byte, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize Cp437ToUtf8Buffer::xsputn(const char* text, std::streamsize count) {
  std::string utf8;
  AppendCp437AsUtf8(std::string_view(text, static_cast<size_t>(count)), &utf8);
  const auto size = static_cast<std::streamsize>(utf8.size());
  // The UTF-8 text can be longer than the input, so success is reported in source bytes: count or
  // nothing.
  return target_->sputn(utf8.data(), size) == size ? count : 0;
}

int Cp437ToUtf8Buffer::sync() {
  return target_->pubsync();
}

DescriptorBuffer::~DescriptorBuffer() {
  WritePending();
}

bool DescriptorBuffer::WritePending() {
  size_t done = 0;
  while (!failed_ && done < pending_.size()) {
    long n = platform::WriteLineBytes(descriptor_,
                                      reinterpret_cast<const uint8_t*>(pending_.data()) + done,
                                      pending_.size() - done, false);
    if (n > 0) {
      // A write may take only part of the bytes; the loop goes on with the rest.
      done += static_cast<size_t>(n);
    } else if (n == -2) {
      failed_ = true;
    }  // -1: a signal came first; the write is tried again
  }
  pending_.clear();
  return !failed_;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char byte = traits_type::to_char_type(ch);
  return xsputn(&byte, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  if (failed_) return 0;
  const std::string_view bytes(text, static_cast<size_t>(count));
  pending_.append(bytes);
  // A newline anywhere in the run sends everything pending, even the text after it: "ab\ncd" goes
  // out whole.
  const bool lineEnded = lineBuffered_ && bytes.find('\n') != std::string_view::npos;
  if ((lineEnded || pending_.size() >= kSize) && !WritePending()) return 0;
  return count;
}

int DescriptorBuffer::sync() {
  return WritePending() ? 0 : -1;
}

// The members depend on their order of declaration: terminal_ sets up raw_, and out_ needs both
// buffers. Destruction runs backwards, so raw_ writes its remainder last.
ConsoleOut::ConsoleOut()
    : terminal_(platform::IsTerminal(1)),
      raw_(1, terminal_),
      utf8_(&raw_),
      out_(WantsUtf8(terminal_) ? static_cast<std::streambuf*>(&utf8_)
                                : static_cast<std::streambuf*>(&raw_)) {}

}  // namespace veldc::shared
