#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A sample installation of the door: setup record, keyword file, three upgrade
// options, stock files with a few IDs, a help screen and a message base directory.

namespace veldc::demo {

// Where the demo's messages go and what a cheque costs.
inline constexpr int kDemoBoard = 1;
inline constexpr int kDemoSurcharge = 5;

struct DemoIds {
  std::vector<std::string> tens;
  std::vector<std::string> twentyFives;
};

// The door's files that `dir` already holds (names as on disk; MSGBASE/ files too).
// The demo writes only where this is empty, so that its IDs can never reach a live
// door directory.
std::vector<std::string> DoorFilesIn(const std::string& dir);

// Writes the installation into `dir` (created when missing; the caller has checked
// DoorFilesIn). The files name each other through drive C:, so the door runs with
// VELDC_DRIVE_C set to `dir`. 0, or the DOS code of the first file that failed;
// *failed names it.
int WriteDemoInstallation(const std::string& dir, DemoIds* ids, std::string* failed);

struct AccountLine {
  std::string name;
  int32_t balance = 0;
  int32_t total = 0;
};

// The accounts of VELDCHIT.USR in `dir`, for the summary after a demo run; *dosError
// is 0, or the code when the file could not be read (2 when there is none yet).
std::vector<AccountLine> ReadAccounts(const std::string& dir, int* dosError);

}  // namespace veldc::demo
