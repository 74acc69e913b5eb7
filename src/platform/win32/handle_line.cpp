#include "platform/win32/handle_line.h"

#include <io.h>
#include <winternl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/socket.h"

namespace veldc::platform::win32 {

HandleLine::HandleLine(HANDLE h)
    : handle_(h),
      readEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (readEvent_ == nullptr || writeEvent_ == nullptr) state_ = State::kFailed;
}

namespace {

// An event with the low bit set: the end of the I/O is not queued to a completion port
// that the BBS may have tied the connection to.
HANDLE Unqueued(HANDLE event) {
  return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(event) | 1);
}

}  // namespace

void HandleLine::StartRead() {
  read_ = OVERLAPPED{};
  read_.hEvent = Unqueued(readEvent_);
  ResetEvent(readEvent_);
  if (ReadFile(handle_, buffer_, sizeof buffer_, nullptr, &read_) != 0) {
    // Done at once: the count is in the OVERLAPPED.
    pending_ = true;
    Collect(false);
    return;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) {
    pending_ = true;
    return;
  }
  state_ = error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? State::kEnded : State::kFailed;
}

void HandleLine::Collect(bool wait) {
  DWORD got = 0;
  const BOOL ok = GetOverlappedResult(handle_, &read_, &got, wait ? TRUE : FALSE);
  if (ok == 0 && GetLastError() == ERROR_IO_INCOMPLETE) return;
  pending_ = false;
  if (ok == 0) {
    const DWORD error = GetLastError();
    state_ =
        error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? State::kEnded : State::kFailed;
    return;
  }
  if (got == 0) {
    state_ = State::kEnded;  // the caller closed the connection
    return;
  }
  at_ = 0;
  have_ = got;
}

bool HandleLine::Ready(DWORD waitMs) {
  if (at_ < have_ || state_ != State::kOpen) return true;
  if (!pending_) StartRead();
  if (!pending_) return true;
  if (WaitForSingleObject(readEvent_, waitMs) != WAIT_OBJECT_0) return false;
  Collect(false);
  return !pending_;
}

long HandleLine::Read(uint8_t* buffer, size_t size) {
  if (!Ready(0)) return -1;
  if (at_ < have_) {
    const size_t n = std::min(size, have_ - at_);
    std::copy(buffer_ + at_, buffer_ + at_ + n, buffer);
    at_ += n;
    return static_cast<long>(n);
  }
  return state_ == State::kEnded ? 0 : -2;
}

long HandleLine::Write(const uint8_t* data, size_t size) {
  if (writeEvent_ == nullptr) return -2;
  OVERLAPPED write{};
  write.hEvent = Unqueued(writeEvent_);
  ResetEvent(writeEvent_);
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
  if (WriteFile(handle_, data, chunk, nullptr, &write) == 0 && GetLastError() != ERROR_IO_PENDING)
    return -2;
  DWORD written = 0;  // from the OVERLAPPED, also when the write was done at once
  if (GetOverlappedResult(handle_, &write, &written, TRUE) == 0) return -2;
  return written > 0 ? static_cast<long>(written) : -2;
}

void HandleLine::Drop() {
  if (pending_) {
    CancelIoEx(handle_, &read_);
    Collect(true);
  }
  state_ = State::kEnded;
  have_ = at_ = 0;
}

namespace {

// FILE_MODE_INFORMATION's flags for a handle whose I/O the system makes wait.
constexpr ULONG kSynchronousIo = 0x10 | 0x20;
constexpr int kFileModeInformation = 16;

enum class Verdict { kNone, kUsable, kSynchronous };

using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);

bool OpenedSynchronous(HANDLE h) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = ntdll == nullptr ? nullptr
                                : reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
                                      GetProcAddress(ntdll, "NtQueryInformationFile")));
  if (query == nullptr) return true;
  IO_STATUS_BLOCK io{};
  ULONG mode = 0;
  if (query(h, &io, &mode, sizeof mode, kFileModeInformation) != 0) return true;
  return (mode & kSynchronousIo) != 0;
}

Verdict Judge(int fd) {
  if (fd <= 2 || _get_osfhandle(fd) != -1 || IsSocket(fd)) return Verdict::kNone;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<unsigned>(fd)));
  DWORD flags = 0;
  if (GetHandleInformation(h, &flags) == 0 || GetFileType(h) != FILE_TYPE_PIPE)
    return Verdict::kNone;
  // A pipe answers as one; a socket does not.
  DWORD pipeFlags = 0;
  if (GetNamedPipeInfo(h, &pipeFlags, nullptr, nullptr, nullptr) != 0) return Verdict::kNone;
  return OpenedSynchronous(h) ? Verdict::kSynchronous : Verdict::kUsable;
}

struct Known {
  Verdict verdict = Verdict::kNone;
  std::unique_ptr<HandleLine> line;
};

Known& Look(int fd) {
  static std::mutex guard;
  static auto* known = new std::map<int, Known>;  // lives to the end: reads may be pending
  std::lock_guard<std::mutex> lock(guard);
  auto found = known->find(fd);
  if (found != known->end()) return found->second;
  Known k;
  k.verdict = Judge(fd);
  if (k.verdict == Verdict::kUsable)
    k.line = std::make_unique<HandleLine>(
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<unsigned>(fd))));
  return known->emplace(fd, std::move(k)).first->second;
}

}  // namespace

HandleLine* HandleLineOf(int fd) {
  if (fd <= 2) return nullptr;
  return Look(fd).line.get();
}

std::string HandleLineRefusal(int fd) {
  if (fd <= 2 || Look(fd).verdict != Verdict::kSynchronous) return "";
  return "Winsock does not know the handle as a socket, and it was opened without "
         "overlapped I/O, so the door cannot wait for the caller on it";
}

}  // namespace veldc::platform::win32
