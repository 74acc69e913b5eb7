/*
 * Plays the remote side of a TCP call on the loopback address. SocketCaller connects, sends, and
 * gathers what arrives in one growing buffer that its waits search. LoopbackCall builds both ends
 * in one process: a short-lived listener accepts its own caller, and the accepted end is made
 * inheritable so that a child process can take it over.
 */
#include "win32/socket_caller.h"

#include <ws2tcpip.h>

namespace veldc::testing {

namespace {

void StartWinsock() {
  // The static's initializer runs WSAStartup once per process, however many callers are made.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

}  // namespace

SocketCaller::SocketCaller() {
  StartWinsock();
}

SocketCaller::~SocketCaller() {
  Close();
}

bool SocketCaller::Connect(uint16_t port) {
  // Ends an earlier call first, so its socket is not leaked; text already received stays in the
  // buffer.
  Close();
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  // A child that inherited the caller's end too would keep the call up after Close().
  SetHandleInformation(reinterpret_cast<HANDLE>(socket_), HANDLE_FLAG_INHERIT, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  return true;
}

void SocketCaller::Send(const std::string& bytes) {
  size_t done = 0;
  while (socket_ != INVALID_SOCKET && done < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from done. An error ends it
    // without a report.
    const int n = send(socket_, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Returns 1 when bytes were added, 0 when none came within the step, and -1 when the connection
// has ended or there is no socket.
int SocketCaller::ReadSome(int stepMs) {
  if (socket_ == INVALID_SOCKET) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket_, &set);
  timeval step{0, stepMs * 1000};
  if (select(0, &set, nullptr, nullptr, &step) <= 0) return 0;
  char buf[4096];
  const int n = recv(socket_, buf, sizeof buf, 0);
  if (n <= 0) return -1;
  received_.append(buf, static_cast<size_t>(n));
  return 1;
}

bool SocketCaller::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (received_.find(text, matched_) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (ReadSome(100) < 0) return received_.find(text, matched_) != std::string::npos;
  }
  // The next search starts behind this match. With "Name: Name:" received, waiting for "Name:"
  // moves matched_ to 5, and a second wait finds the later one and moves it to 11.
  matched_ = received_.find(text, matched_) + text.size();
  return true;
}

bool SocketCaller::WaitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() <= deadline)
    if (ReadSome(100) < 0) return true;
  return false;
}

void SocketCaller::Close() {
  if (socket_ == INVALID_SOCKET) return;
  closesocket(socket_);
  // Marks the socket as gone, so a repeated Close, as from the destructor, does nothing.
  socket_ = INVALID_SOCKET;
}

LoopbackCall::LoopbackCall(bool overlapped) {
  // The overlapped choice is made on the listener because accept takes no flags and its socket
  // takes on the listener's properties.
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                               overlapped ? WSA_FLAG_OVERLAPPED : 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    return;
  }
  // One thread can do both: the connection completes in the listen backlog before accept is
  // called.
  if (caller_.Connect(ntohs(addr.sin_port))) door_ = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (door_ != INVALID_SOCKET)
    inheritable_ = SetHandleInformation(reinterpret_cast<HANDLE>(door_), HANDLE_FLAG_INHERIT,
                                        HANDLE_FLAG_INHERIT) != 0;
}

LoopbackCall::~LoopbackCall() {
  CloseDoorEnd();
}

std::string LoopbackCall::DoorHandle() const {
  return std::to_string(static_cast<unsigned long long>(door_));
}

void LoopbackCall::CloseDoorEnd() {
  if (door_ == INVALID_SOCKET) return;
  closesocket(door_);
  door_ = INVALID_SOCKET;
}

}  // namespace veldc::testing
