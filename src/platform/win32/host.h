#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <string_view>

// What the Win32 side of the platform layer shares: UTF-8 and UTF-16 both ways (the
// programs keep paths and texts in UTF-8; the wide API takes UTF-16), and the DOS code
// for a Win32 error.

namespace veldc::platform::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The DOS code for a GetLastError value (29 for a failure nobody named better).
int DosErrorFromWin32(DWORD error);

// 100-nanosecond ticks since 1601 (a FILETIME) as seconds since 1970.
int64_t UnixFromFileTime(const FILETIME& time);

// The Win32 handle behind a descriptor, or INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd);

}  // namespace veldc::platform::win32

// Win32 names these as macros of its own; the platform layer's functions keep theirs.
#undef ReplaceFile
#undef YieldProcessor
