#include "door/kit/line.h"

#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/signals.h"

namespace veldc::kit {

void CallerLine::Open(int inFd, int outFd, LineKind kind, bool outSocket) {
  Flush();  // what was written before belongs where it was written
  in_ = inFd;
  out_ = outFd;
  outSocket_ = outSocket;
  kind_ = kind;
}

void CallerLine::Take(std::string_view bytes, int64_t nowMs) {
  std::string data;
  if (kind_ == LineKind::kSocket) {
    std::string reply;
    telnet_.Receive(bytes, &data, &reply);
    if (!reply.empty() && !failed_) {
      // After what the door has written so far, and at once: the other side waits for it.
      pending_ += reply;
      SendPending(false);
    }
    bytes = data;
  }
  if (!bytes.empty()) lastInputMs_ = nowMs;
  std::deque<KeyEvent> decoded;
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (utf8_ && !utf8Decoder_.Feed(b, &b)) continue;
    decoder_.Feed(b, nowMs, &decoded);
  }
  Route(&decoded);
}

void CallerLine::Route(std::deque<KeyEvent>* decoded) {
  for (const KeyEvent& k : *decoded) {
    if (k.kind == KeyEvent::kAlt)
      sysopKeys_.push_back(k.code);
    else
      keys_.push_back(k);
  }
  decoded->clear();
}

uint8_t CallerLine::PopSysopKey() {
  uint8_t k = sysopKeys_.front();
  sysopKeys_.pop_front();
  return k;
}

void CallerLine::Poll(int waitMs) {
  std::deque<KeyEvent> decoded;
  if (failed_ || ended_) {
    decoder_.Flush(platform::MonotonicMs(), &decoded);
    Route(&decoded);
    return;
  }
  if (keys_.size() < kMaxQueuedKeys && waitMs > 0) {
    // A waiting ESC needs only the rest of its sequence.
    int wait = decoder_.Pending() ? static_cast<int>(KeyDecoder::kEscapeWaitMs) : waitMs;
    if (platform::WaitForInput(in_, std::min(wait, waitMs), out_) ==
        platform::LineWait::kOutputGone) {
      // Nothing written can reach the caller any more: the call is over, as when the
      // carrier drops, instead of at the inactivity limit.
      failed_ = true;
      decoder_.Flush(platform::MonotonicMs(), &decoded);
      Route(&decoded);
      return;
    }
  }
  uint8_t buffer[4096];
  while (keys_.size() < kMaxQueuedKeys) {
    long n = platform::ReadLineBytes(in_, buffer, sizeof buffer);
    if (n == -1) break;
    if (n == 0) {
      ended_ = true;
      break;
    }
    if (n == -2) {
      failed_ = true;
      break;
    }
    Take(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n)),
         platform::MonotonicMs());
  }
  decoder_.Flush(platform::MonotonicMs(), &decoded);
  Route(&decoded);
}

KeyEvent CallerLine::PopKey() {
  KeyEvent k = keys_.front();
  keys_.pop_front();
  return k;
}

void CallerLine::ClearKeys() {
  Poll(0);
  keys_.clear();
}

bool CallerLine::Write(std::string_view bytes) {
  if (failed_) return false;
  if (kind_ == LineKind::kSocket)
    pending_ += TelnetFilter::Escape(bytes);
  else
    pending_ += bytes;
  if (pending_.size() >= kFlushAt) return Flush();
  return true;
}

bool CallerLine::WriteUnescaped(std::string_view bytes) {
  if (failed_) return false;
  pending_ += bytes;
  if (pending_.size() >= kFlushAt) return Flush();
  return true;
}

bool CallerLine::Flush() {
  return SendPending(true);
}

bool CallerLine::SendPending(bool stopOnEndSignal) {
  if (failed_) {
    pending_.clear();
    return false;
  }
  size_t done = 0;
  while (done < pending_.size()) {
    long n =
        platform::WriteLineBytes(out_, reinterpret_cast<const uint8_t*>(pending_.data() + done),
                                 pending_.size() - done, outSocket_);
    if (n == -2) {
      failed_ = true;
      break;
    }
    if (n > 0) done += static_cast<size_t>(n);
    // A hang-up or termination while the caller's side is not taking bytes: stop
    // rather than wait on a line that is being ended.
    if (stopOnEndSignal && n == -1 && platform::PendingEndSignal() != 0) {
      failed_ = true;
      break;
    }
  }
  pending_.clear();
  return !failed_;
}

void CallerLine::HangUp() {
  Flush();
  if (kind_ != LineKind::kStandard) platform::DropConnection(out_);
}

}  // namespace veldc::kit
