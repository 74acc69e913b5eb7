#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A caller's connection that the BBS let this program inherit and named by its handle,
// but that Winsock here does not take as a socket (send and getsockopt fail with
// WSAENOTSOCK, as under Wine or behind a layered provider) although the handle is open
// in this process. Its bytes then move through ReadFile and WriteFile on the handle,
// overlapped, so that a wait for the caller can end after a time as select() does.

namespace veldc::platform::win32 {

class HandleLine {
 public:
  explicit HandleLine(HANDLE h);
  HandleLine(const HandleLine&) = delete;
  HandleLine& operator=(const HandleLine&) = delete;

  HANDLE handle() const { return handle_; }

  // True when bytes, the end or a failure are there to be read within waitMs.
  bool Ready(DWORD waitMs);
  // The count (> 0), 0 at the end, -1 when nothing is there yet, -2 when it failed.
  long Read(uint8_t* buffer, size_t size);
  // The count written (> 0), or -2 when the other end is gone.
  long Write(const uint8_t* data, size_t size);
  // Stops reading: what comes after is not read.
  void Drop();

 private:
  enum class State { kOpen, kEnded, kFailed };
  void StartRead();
  void Collect(bool wait);

  HANDLE handle_;
  HANDLE readEvent_;
  HANDLE writeEvent_;
  OVERLAPPED read_{};
  bool pending_ = false;
  State state_ = State::kOpen;
  uint8_t buffer_[4096];
  size_t have_ = 0;
  size_t at_ = 0;
};

// The handle line for fd: when fd is no descriptor of the C runtime and no socket that
// Winsock knows, but an open handle of this process on a connection (a pipe-typed handle
// that is no pipe) opened for overlapped I/O. Otherwise nullptr. Known once per value.
HandleLine* HandleLineOf(int fd);

// Why fd, a handle Winsock refuses, cannot carry the call, or "" (not such a handle, or
// a usable one).
std::string HandleLineRefusal(int fd);

}  // namespace veldc::platform::win32
