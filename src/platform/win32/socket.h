#pragma once

#include <winsock2.h>

// The descriptors the caller's line may be: a C runtime descriptor (standard handles, a
// file, a pipe, a console, a serial port), or the value of a Winsock SOCKET that the BBS
// let this program inherit and named in DOOR32.SYS.

namespace veldc::platform::win32 {

// True when fd is the value of an open socket (Winsock is started on the first call).
bool IsSocket(int fd);

inline SOCKET AsSocket(int fd) {
  return static_cast<SOCKET>(static_cast<unsigned>(fd));
}

}  // namespace veldc::platform::win32
