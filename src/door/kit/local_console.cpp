#include "door/kit/local_console.h"

#include <cctype>

#include "door/kit/output_encoding.h"
#include "platform/caller_line.h"
#include "platform/console_text.h"
#include "platform/environment.h"
#include "platform/path.h"

namespace veldc::kit {
namespace {

// Only value is normalised, so name must be given in capitals without separators: "cp-437" and
// "CP_437" both match "CP437".
bool SameCharset(std::string value, std::string_view name) {
  std::string clean;
  for (char ch : value)
    if (ch != '-' && ch != '_')
      clean.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  return clean == name;
}

// A BBS that hands the caller over on standard input and output may copy standard
// error to the caller as well (Synchronet does): only a terminal there is surely the
// sysop's.
bool OnStandardLine(const CallerLine& line) {
  return line.Kind() == LineKind::kStandard || line.Kind() == LineKind::kTerminal;
}

}  // namespace

bool LocalTerminalSpeaksUtf8() {
  auto charset = platform::GetEnv("VELDC_CHARSET");
  return !(charset && SameCharset(*charset, "CP437"));
}

LocalConsole::~LocalConsole() {
  if (owned_) platform::CloseDescriptor(fd_);
}

void LocalConsole::Choose(bool localMode, CallerLine& line, Descriptors& descriptors) {
  Flush();
  if (owned_) platform::CloseDescriptor(fd_);
  const int lineIn = line.InputFd();
  const int lineOut = line.OutputFd();
  owned_ = false;
  fd_ = -1;
  isLine_ = false;
  line_ = nullptr;
  utf8_ = LocalTerminalSpeaksUtf8();
  if (auto named = platform::GetEnv("VELDC_CONSOLE"); named && !named->empty()) {
    platform::ResolvedPath r = platform::ResolvePath(*named);
    if (r.error == 0) fd_ = platform::OpenAppendDescriptor(r.path);
    owned_ = fd_ >= 0;
  } else if (localMode) {
    fd_ = lineOut;
    isLine_ = true;
    line_ = &line;
  } else if (descriptors.KindOf(2) != platform::DescriptorKind::kClosed &&
             !descriptors.Same(2, lineIn) && !descriptors.Same(2, lineOut) &&
             (!OnStandardLine(line) ||
              descriptors.KindOf(2) == platform::DescriptorKind::kTerminal)) {
    fd_ = 2;
  }
  const platform::DescriptorKind kind =
      fd_ >= 0 ? descriptors.KindOf(fd_) : platform::DescriptorKind::kClosed;
  terminal_ = kind == platform::DescriptorKind::kTerminal;
  socket_ = kind == platform::DescriptorKind::kSocket;
  characters_ = terminal_ && line_ == nullptr && platform::TakesCharacters(fd_);
  // The caller's own screen in local mode: UTF-8 only when it is a terminal.
  if (isLine_) utf8_ = utf8_ && terminal_;
}

void LocalConsole::Send(std::string_view bytes) {
  if (fd_ < 0) return;
  if (line_ != nullptr) {
    line_->WriteUnescaped(bytes);
    return;
  }
  pending_ += bytes;
  if (pending_.size() >= CallerLine::kFlushAt) Flush();
}

void LocalConsole::Flush() {
  if (characters_ && fd_ >= 0 && !pending_.empty()) {
    // Whole pieces of text only gather here, so no character is cut in two.
    if (!platform::WriteCharacters(fd_, pending_, utf8_)) fd_ = -1;
    pending_.clear();
    return;
  }
  size_t done = 0;
  while (fd_ >= 0 && done < pending_.size()) {
    long n = platform::WriteLineBytes(fd_, reinterpret_cast<const uint8_t*>(pending_.data() + done),
                                      pending_.size() - done, socket_);
    if (n == -2) {
      fd_ = -1;  // the console went away; the door goes on without it
      break;
    }
    if (n > 0) done += static_cast<size_t>(n);
  }
  pending_.clear();
}

void LocalConsole::Show(std::string_view doorText) {
  if (fd_ < 0) return;
  if (terminal_) {
    uint8_t attribute = 0;
    Send(EncodeDoorText(doorText, {Emulation::kAnsi, utf8_}, &attribute));
  } else {
    Send(PlainConsoleText(doorText, utf8_));
  }
}

void LocalConsole::Raw(std::string_view bytes) {
  if (terminal_) Send(bytes);
}

void LocalConsole::Beep() {
  if (fd_ >= 0) Send("\a");
}

}  // namespace veldc::kit
