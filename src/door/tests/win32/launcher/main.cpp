// A BBS's telnet side in small, for the door's end-to-end tests on Windows: takes one
// call on loopback, lets the door inherit the accepted socket, names its handle in
// DOOR32.SYS and runs the door on it, as Windows BBSes run 32-bit doors.
//
// veldc_bbs_launcher PORTFILE NODEDIR PROGRAM [ARGUMENTS...]
//   PORTFILE gets the port to call once the launcher listens; DOOR32.SYS goes into
//   NODEDIR. The exit status is the door's, or 90 and up when the launcher failed.
#include <windows.h>
#include <winsock2.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kUsage = 90;
constexpr int kNoListener = 91;
constexpr int kNoCall = 92;
constexpr int kNoDropFile = 93;
constexpr int kNoDoor = 94;

// One argument as the C runtime of the child splits it again.
void AppendQuoted(const std::wstring& arg, std::wstring* line) {
  if (!line->empty()) *line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    line->append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    *line += c;
  }
  line->append(slashes * 2, L'\\');
  *line += L'"';
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  const std::wstring part = path + L".part";
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  CloseHandle(h);
  return ok && MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 4) {
    std::fprintf(stderr, "usage: veldc_bbs_launcher PORTFILE NODEDIR PROGRAM [ARGUMENTS...]\n");
    return kUsage;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return kNoListener;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    std::fprintf(stderr, "cannot listen: %d\n", WSAGetLastError());
    return kNoListener;
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, 0);
  if (!WriteWhole(argv[1], std::to_string(ntohs(addr.sin_port)))) return kNoListener;

  fd_set set;
  FD_ZERO(&set);
  FD_SET(listener, &set);
  timeval patience{30, 0};
  SOCKET call = select(0, &set, nullptr, nullptr, &patience) == 1
                    ? accept(listener, nullptr, nullptr)
                    : INVALID_SOCKET;
  closesocket(listener);
  if (call == INVALID_SOCKET) {
    std::fprintf(stderr, "nobody called\n");
    return kNoCall;
  }
  // The door gets the call; nothing else the launcher holds.
  SetHandleInformation(reinterpret_cast<HANDLE>(call), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  const std::string handle = std::to_string(static_cast<unsigned long long>(call));
  const std::string door32 = "2\r\n" + handle +
                             "\r\n38400\r\nLoopback BBS 1.0\r\n1\r\nJane Sample\r\nJinx\r\n20\r\n"
                             "45\r\n1\r\n1\r\n";
  if (!WriteWhole(std::wstring(argv[2]) + L"\\DOOR32.SYS", door32)) {
    std::fprintf(stderr, "cannot write DOOR32.SYS\n");
    return kNoDropFile;
  }

  std::wstring line;
  for (int i = 3; i < argc; ++i) AppendQuoted(argv[i], &line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(argv[3], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) ==
      0) {
    std::fprintf(stderr, "cannot start the door: %lu\n", GetLastError());
    return kNoDoor;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = kNoDoor;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  // The BBS ends the call once the door is done.
  shutdown(call, SD_BOTH);
  closesocket(call);
  return static_cast<int>(status);
}
