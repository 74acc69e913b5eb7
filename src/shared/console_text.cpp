#include "shared/console_text.h"

#include <iostream>
#include <string>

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

}  // namespace

bool StandardOutputWantsUtf8() {
  if (std::optional<std::string> charset = platform::GetEnv("VELDC_CHARSET")) {
    const std::string key = CharsetKey(*charset);
    if (key == "UTF8") return true;
    if (key == "CP437") return false;
  }
  return platform::IsTerminal(1);
}

Cp437ToUtf8Buffer::int_type Cp437ToUtf8Buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char byte = traits_type::to_char_type(ch);
  return xsputn(&byte, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize Cp437ToUtf8Buffer::xsputn(const char* text, std::streamsize count) {
  std::string utf8;
  AppendCp437AsUtf8(std::string_view(text, static_cast<size_t>(count)), &utf8);
  const auto size = static_cast<std::streamsize>(utf8.size());
  return target_->sputn(utf8.data(), size) == size ? count : 0;
}

int Cp437ToUtf8Buffer::sync() {
  return target_->pubsync();
}

ConsoleOut::ConsoleOut()
    : utf8_(std::cout.rdbuf()),
      out_(StandardOutputWantsUtf8() ? static_cast<std::streambuf*>(&utf8_) : std::cout.rdbuf()) {}

}  // namespace veldc::shared
