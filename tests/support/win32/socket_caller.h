#pragma once

// The caller's end of a telnet call on loopback, for the Windows tests of the caller's
// line, and a connected pair whose other end a child process inherits.

#include <winsock2.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace veldc::testing {

class SocketCaller {
 public:
  SocketCaller();
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  // Connects to 127.0.0.1:port; false when nobody answers.
  bool Connect(uint16_t port);
  void Adopt(SOCKET s) { socket_ = s; }
  bool Connected() const { return socket_ != INVALID_SOCKET; }

  void Send(const std::string& bytes);
  // Reads until `text` has come after the last match (or the start); false on timeout
  // or when the other end closed first.
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Reads until the other end closes; false on timeout.
  bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Hangs up.
  void Close();

  const std::string& received() const { return received_; }

 private:
  // 1 bytes came, 0 nothing within the step, -1 the other end closed or failed.
  int ReadSome(int stepMs);

  SOCKET socket_ = INVALID_SOCKET;
  std::string received_;
  size_t matched_ = 0;
};

// A loopback connection: the BBS's end, made inheritable for a child, and the caller's.
// The BBS's end is opened for overlapped I/O, as socket() makes it, or not.
class LoopbackCall {
 public:
  explicit LoopbackCall(bool overlapped = true);
  ~LoopbackCall();
  LoopbackCall(const LoopbackCall&) = delete;
  LoopbackCall& operator=(const LoopbackCall&) = delete;

  bool Connected() const { return door_ != INVALID_SOCKET && caller_.Connected(); }
  bool Inheritable() const { return inheritable_; }
  // The handle's number, as DOOR32.SYS names it.
  std::string DoorHandle() const;
  void CloseDoorEnd();
  SocketCaller& caller() { return caller_; }

 private:
  SOCKET door_ = INVALID_SOCKET;
  bool inheritable_ = false;
  SocketCaller caller_;
};

}  // namespace veldc::testing
