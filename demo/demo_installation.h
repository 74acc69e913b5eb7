#pragma once

#include <string>
#include <vector>

// A sample installation of the door: setup record, keyword file, three upgrade
// options, stock files with a few IDs, a help screen and a message base directory.

namespace veldc::demo {

struct DemoIds {
  std::vector<std::string> tens;
  std::vector<std::string> twentyFives;
};

// Writes the installation into `dir` (an existing, empty directory). The files name
// each other through drive C:, so the door runs with VELDC_DRIVE_C set to `dir`.
// 0, or the DOS code of the first file that failed; *failed names it.
int WriteDemoInstallation(const std::string& dir, DemoIds* ids, std::string* failed);

}  // namespace veldc::demo
