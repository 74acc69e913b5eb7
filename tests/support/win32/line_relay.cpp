// veldc_line_relay PROGRAM [ARGS...]: runs the program with Windows pipes for its
// standard input and output and copies its own to and from them. A Linux test that
// drives a Windows program under wine hands it host pipes, which wine cannot peek at
// (PeekNamedPipe fails with ERROR_NOT_SUPPORTED), so a door would take its line for
// gone; through the relay it has the pipes it has on Windows. Exits with the
// program's exit code, or 120 when it could not be started.
#include <windows.h>

#include <cstdio>

namespace {

struct Copy {
  HANDLE from;
  HANDLE to;
};

// Copies until the reader ends or the writer goes, then closes the writing side, so
// that the end reaches the other end.
DWORD WINAPI CopyAll(void* arg) {
  const Copy* c = static_cast<const Copy*>(arg);
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (ReadFile(c->from, buffer, sizeof buffer, &got, nullptr) == 0 || got == 0) break;
    DWORD at = 0;
    while (at < got) {
      DWORD put = 0;
      if (WriteFile(c->to, buffer + at, got - at, &put, nullptr) == 0 || put == 0) {
        CloseHandle(c->to);
        return 0;
      }
      at += put;
    }
  }
  CloseHandle(c->to);
  return 0;
}

// The command line after the relay's own program name, exactly as given.
const wchar_t* ProgramLine() {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// A pipe whose child end is inheritable and whose own end is not.
bool ChildPipe(HANDLE* read, HANDLE* write, bool childReads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (CreatePipe(read, write, &sa, 0) == 0) return false;
  SetHandleInformation(childReads ? *write : *read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

int main() {
  wchar_t* line = _wcsdup(ProgramLine());
  if (line == nullptr || *line == L'\0') {
    std::fprintf(stderr, "usage: veldc_line_relay PROGRAM [ARGS...]\n");
    return 120;
  }
  HANDLE inRead, inWrite, outRead, outWrite, errors;
  if (!ChildPipe(&inRead, &inWrite, true) || !ChildPipe(&outRead, &outWrite, false) ||
      DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                      &errors, 0, TRUE, DUPLICATE_SAME_ACCESS) == 0) {
    std::fprintf(stderr, "veldc_line_relay: no pipes (error %lu)\n", GetLastError());
    return 120;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errors;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) == 0) {
    std::fprintf(stderr, "veldc_line_relay: the program could not be started (error %lu)\n",
                 GetLastError());
    return 120;
  }
  CloseHandle(pi.hThread);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errors);
  static Copy in{GetStdHandle(STD_INPUT_HANDLE), inWrite};
  static Copy out{outRead, GetStdHandle(STD_OUTPUT_HANDLE)};
  CloseHandle(CreateThread(nullptr, 0, CopyAll, &in, 0, nullptr));
  HANDLE output = CreateThread(nullptr, 0, CopyAll, &out, 0, nullptr);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 120;
  GetExitCodeProcess(pi.hProcess, &code);
  // The program's last output, unless a program it started still holds the pipe.
  WaitForSingleObject(output, 5000);
  // The copy of the input may wait on a read for ever: the process ends it.
  ExitProcess(code);
}
