#include "platform/caller_line.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winsock2.h>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/win32/handle_line.h"
#include "platform/win32/host.h"
#include "platform/win32/socket.h"

// A socket is waited for with select(), a socket handle that Winsock refuses on its
// overlapped read; a console, a pipe or a serial port, which Windows cannot wait for
// alike, in short steps. Between steps an end event (Ctrl+C, the
// console closed) makes the wait return, as a signal does on the POSIX side.

namespace veldc::platform {

namespace win32 {

bool IsSocket(int fd) {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started || fd <= 2) return false;
  int type = 0;
  int length = sizeof type;
  return getsockopt(AsSocket(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) ==
         0;
}

}  // namespace win32

namespace {

constexpr int kStepMs = 20;

bool IsConsoleInput(HANDLE h) {
  DWORD mode = 0;
  return GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode) != 0;
}

// Drops the console's events that carry no character (key releases, the mouse, focus,
// a resize); true when a typed character is waiting.
bool ConsoleHasCharacter(HANDLE h) {
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (PeekConsoleInputW(h, &record, 1, &n) == 0 || n == 0) return false;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.uChar.UnicodeChar != 0)
      return true;
    ReadConsoleInputW(h, &record, 1, &n);
  }
}

// 1 readable (or ended), 0 not yet, -1 gone.
int Ready(int fd) {
  if (win32::IsSocket(fd)) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(win32::AsSocket(fd), &set);
    timeval none{0, 0};
    const int rc = select(0, &set, nullptr, nullptr, &none);
    return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
  }
  if (win32::HandleLine* line = win32::HandleLineOf(fd)) return line->Ready(0) ? 1 : 0;
  HANDLE h = win32::HandleOf(fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  switch (GetFileType(h)) {
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) == 0)
        return 1;  // broken: the read reports the end
      return available > 0 ? 1 : 0;
    }
    case FILE_TYPE_CHAR:
      if (IsConsoleInput(h)) return ConsoleHasCharacter(h) ? 1 : 0;
      {
        COMSTAT status{};
        DWORD errors = 0;
        if (ClearCommError(h, &errors, &status) != 0) return status.cbInQue > 0 ? 1 : 0;
      }
      return 1;
    default:
      return 1;
  }
}

}  // namespace

LineWait WaitForInput(int fd, int timeoutMs, int outFd) {
  (void)outFd;  // a write to a line that has gone fails, and says so
  const int signalBefore = PendingEndSignal();
  const int64_t start = MonotonicMs();
  for (;;) {
    const int ready = Ready(fd);
    if (ready != 0) return LineWait::kReadable;
    if (PendingEndSignal() != signalBefore) return LineWait::kInterrupted;
    const int64_t waited = MonotonicMs() - start;
    if (timeoutMs >= 0 && waited >= timeoutMs) return LineWait::kTimeout;
    int step = kStepMs;
    if (timeoutMs >= 0) step = static_cast<int>(std::min<int64_t>(step, timeoutMs - waited));
    if (win32::IsSocket(fd)) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(win32::AsSocket(fd), &set);
      timeval tv{0, step * 1000};
      select(0, &set, nullptr, nullptr, &tv);
    } else if (win32::HandleLine* line = win32::HandleLineOf(fd)) {
      line->Ready(static_cast<DWORD>(step));
    } else {
      Sleep(static_cast<DWORD>(step));
    }
  }
}

long ReadLineBytes(int fd, uint8_t* buffer, size_t size) {
  const int ready = Ready(fd);
  if (ready == 0) return -1;
  if (ready < 0) return -2;
  const int want = static_cast<int>(std::min<size_t>(size, 1u << 20));
  if (win32::IsSocket(fd)) {
    const int got = recv(win32::AsSocket(fd), reinterpret_cast<char*>(buffer), want, 0);
    if (got > 0) return got;
    if (got == 0) return 0;
    return WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
  }
  if (win32::HandleLine* line = win32::HandleLineOf(fd)) return line->Read(buffer, size);
  HANDLE h = win32::HandleOf(fd);
  DWORD got = 0;
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) == 0) return 0;
    if (available < static_cast<DWORD>(want)) {
      if (available == 0) return -1;
    }
    if (ReadFile(h, buffer, std::min<DWORD>(available, static_cast<DWORD>(want)), &got, nullptr) ==
        0)
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -2;
    return static_cast<long>(got);
  }
  if (ReadFile(h, buffer, static_cast<DWORD>(want), &got, nullptr) == 0)
    return GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF ? 0 : -2;
  return static_cast<long>(got);
}

long WriteLineBytes(int fd, const uint8_t* data, size_t size, bool socket) {
  const int chunk = static_cast<int>(std::min<size_t>(size, 1u << 20));
  if (win32::HandleLine* line = win32::HandleLineOf(fd)) return line->Write(data, size);
  if (socket || win32::IsSocket(fd)) {
    const int n = send(win32::AsSocket(fd), reinterpret_cast<const char*>(data), chunk, 0);
    return n > 0 ? n : -2;
  }
  DWORD written = 0;
  if (WriteFile(win32::HandleOf(fd), data, static_cast<DWORD>(chunk), &written, nullptr) == 0 ||
      written == 0)
    return -2;
  return static_cast<long>(written);
}

bool ReadsAndWrites(int fd) {
  if (win32::IsSocket(fd) || win32::HandleLineOf(fd) != nullptr) return true;
  // A serial port is opened both ways; a console's input and output are two handles.
  HANDLE h = win32::HandleOf(fd);
  return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && !IsConsoleInput(h);
}

void KeepFromChildren(int fd) {
  win32::HandleLine* line = win32::HandleLineOf(fd);
  HANDLE h = win32::IsSocket(fd) ? reinterpret_cast<HANDLE>(win32::AsSocket(fd))
             : line != nullptr   ? line->handle()
                                 : win32::HandleOf(fd);
  if (h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
}

void DropConnection(int fd) {
  if (win32::IsSocket(fd)) {
    shutdown(win32::AsSocket(fd), SD_BOTH);
    return;
  }
  if (win32::HandleLine* line = win32::HandleLineOf(fd)) {
    line->Drop();
    // Winsock may still end the connection though it refuses the handle otherwise (Wine
    // does); where it cannot, the call ends when the BBS closes its end.
    shutdown(win32::AsSocket(fd), SD_BOTH);
    return;
  }
  HANDLE h = win32::HandleOf(fd);
  if (h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && !IsConsoleInput(h))
    EscapeCommFunction(h, CLRDTR);  // the modem hangs up
}

std::string LineNote(int fd) {
  if (win32::IsSocket(fd)) return "through Winsock";
  if (win32::HandleLineOf(fd) != nullptr)
    return "through ReadFile/WriteFile on the handle: Winsock does not know it as a socket";
  return win32::HandleLineRefusal(fd);
}

int OpenAppendDescriptor(const std::string& hostPath) {
  HANDLE h = CreateFileW(win32::Widen(hostPath).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

void CloseDescriptor(int fd) {
  if (fd >= 0) _close(fd);
}

}  // namespace veldc::platform
