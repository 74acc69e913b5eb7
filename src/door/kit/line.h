#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "door/kit/key_decoder.h"
#include "door/kit/telnet.h"
#include "shared/cp437.h"

// The caller's line: bytes in (charset, telnet and key decoding into a queue of keys
// that grows as the caller types ahead) and bytes out, and whether the line is gone.

namespace veldc::kit {

enum class LineKind {
  kStandard,  // standard input and output, as the BBS hands them over
  kTerminal,  // standard input and output on a terminal, in raw mode
  kSocket,    // an inherited telnet socket (DOOR32.SYS)
  kSerial,    // an inherited serial or other descriptor (DOOR32.SYS)
};

class CallerLine {
 public:
  // Keys kept before the line stops being read (the caller is then slowed by the
  // host's own buffers rather than losing keys).
  static constexpr size_t kMaxQueuedKeys = 1 << 20;

  // `outSocket`: whether outFd is a socket (the caller has looked already).
  void Open(int inFd, int outFd, LineKind kind, bool outSocket);
  void SetUtf8(bool on) { utf8_ = on; }
  bool Utf8() const { return utf8_; }
  void SetAltKeys(bool on) { decoder_.SetAltKeys(on); }
  LineKind Kind() const { return kind_; }
  int InputFd() const { return in_; }
  int OutputFd() const { return out_; }

  // Reads what has arrived, waiting up to waitMs for the first bytes (0: no wait).
  // Returns early when a signal arrives.
  void Poll(int waitMs);
  bool HasKey() const { return !keys_.empty(); }
  // Alt keys of the local keyboard (the sysop's commands), kept apart from the caller's.
  bool HasSysopKey() const { return !sysopKeys_.empty(); }
  uint8_t PopSysopKey();
  // When the caller last sent anything (monotonic ms; 0 before the first byte).
  int64_t LastInputMs() const { return lastInputMs_; }
  KeyEvent PopKey();
  // Throws away the keys typed so far, including those still in the host's buffers.
  void ClearKeys();
  size_t QueuedKeys() const { return keys_.size(); }

  // Output waits in the line's buffer until Flush, or until this much is waiting.
  static constexpr size_t kFlushAt = 16 * 1024;

  // Queues bytes as they are (after telnet escaping on a socket); false when the line
  // is gone. Nothing is sent once it has gone.
  bool Write(std::string_view bytes);
  // Queues bytes that must reach the line exactly so (the local screen's own codes in
  // local mode, where it is the caller's screen).
  bool WriteUnescaped(std::string_view bytes);
  // Sends what is queued, in one write when the line takes it; false when the line is
  // gone. Whoever waits (for a key, a pause, a child program) or ends flushes first.
  bool Flush();
  // The line has gone: a write failed, a read failed, or the input ended and every key
  // that came before the end has been taken.
  bool Gone() const { return failed_ || (ended_ && keys_.empty() && !decoder_.Pending()); }
  // A write or read failed: the other end is not there any more.
  bool Broken() const { return failed_; }
  // Marks the line as gone (a hang-up signal).
  void MarkGone() { failed_ = true; }
  // Drops the connection (sockets and terminals; pipes belong to the BBS).
  void HangUp();

 private:
  void Take(std::string_view bytes, int64_t nowMs);
  void Route(std::deque<KeyEvent>* decoded);
  // Writes out pending_; false when the line is gone.
  bool SendPending(bool stopOnEndSignal);
  int in_ = 0;
  int out_ = 1;
  bool outSocket_ = false;  // the output descriptor is a socket
  LineKind kind_ = LineKind::kStandard;
  bool utf8_ = false;
  bool ended_ = false;
  bool failed_ = false;
  std::string pending_;
  TelnetFilter telnet_;
  shared::Utf8ToCp437 utf8Decoder_;
  KeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
  std::deque<uint8_t> sysopKeys_;
  int64_t lastInputMs_ = 0;
};

}  // namespace veldc::kit
