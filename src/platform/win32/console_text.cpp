/*
 * Writes text to a Windows console as UTF-16, so the console's code page plays no part.
 * TakesCharacters decides whether a descriptor is a console and switches on its escape sequences;
 * call it before WriteCharacters when the text contains any. The first console's original mode is
 * kept in shared state and put back at exit.
 */
#include "platform/console_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/cp437.h"
#include "platform/win32/host.h"

namespace veldc::platform {
namespace {

// The console's output mode as found, put back when the program ends.
struct SavedMode {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
};

SavedMode saved;
std::once_flag restoreInstalled;

extern "C" void RestoreOutputMode() {
  if (saved.handle != INVALID_HANDLE_VALUE) SetConsoleMode(saved.handle, saved.mode);
}

// Longest piece for one WriteConsoleW: older consoles refuse more than 64 KB at once.
constexpr size_t kPiece = 8192;

}  // namespace

bool TakesCharacters(int fd) {
  HANDLE h = win32::HandleOf(fd);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // GetConsoleMode succeeds for console input too; the screen buffer query leaves only output
  // handles.
  if (h == INVALID_HANDLE_VALUE || GetConsoleMode(h, &mode) == 0 ||
      GetConsoleScreenBufferInfo(h, &info) == 0)
    return false;
  // Recorded once: a later call would find the mode already changed below and save that instead.
  if (saved.handle == INVALID_HANDLE_VALUE) {
    saved.handle = h;
    saved.mode = mode;
    std::call_once(restoreInstalled, [] { atexit(RestoreOutputMode); });
  }
  SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  return true;
}

bool WriteCharacters(int fd, std::string_view text, bool utf8) {
  const std::wstring wide = win32::Widen(utf8 ? std::string(text) : Cp437ToUtf8(text));
  HANDLE h = win32::HandleOf(fd);
  for (size_t done = 0; done < wide.size();) {
    const DWORD piece = static_cast<DWORD>(std::min(kPiece, wide.size() - done));
    DWORD written = 0;
    // A call may take fewer characters than offered, so the loop advances by the count written.
    // Zero counts as failure, or the loop would never end.
    if (WriteConsoleW(h, wide.data() + done, piece, &written, nullptr) == 0 || written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace veldc::platform
