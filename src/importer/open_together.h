#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"

// Opens a group of shared files all at once or not at all. A door holds one of these
// files and then asks for another (a stock file, then USED.ID, then the other stock
// file); a program that held some of the group while it waited for the rest could
// meet it in a circle. So whenever one open is refused by another program's sharing,
// every file of the group taken so far is closed again, and the whole group is tried
// again a moment later.

namespace veldc::importer {

struct OpenRequest {
  std::string path;
  platform::OpenMode mode;
  bool mayBeMissing = false;  // a missing file leaves its File closed instead of failing
};

struct OpenOutcome {
  int error = 0;                                      // 0, or the DOS code of the open that failed
  size_t failed = 0;                                  // which request failed
  platform::Denial denial = platform::Denial::kNone;  // why, when error is 5
};

// Opens files[i] for requests[i]. While an open is refused with code 5 and less than
// waitLimitMs have passed, waits and tries the group again; onFirstWait(i) is called
// once, when request i is the first to be refused. On failure every file is closed.
OpenOutcome OpenTogether(const std::vector<OpenRequest>& requests,
                         std::vector<platform::File>* files, int waitLimitMs,
                         const std::function<void(size_t)>& onFirstWait);

}  // namespace veldc::importer
