#pragma once

#include <string>
#include <string_view>

#include "shared/setup_record.h"

// A door directory that was moved or copied: the record names the directory it was
// saved in, and the paths it holds inside it are meant relative to wherever the
// programs now run from.

namespace veldc::shared {

struct Rebase {
  bool moved = false;  // the record's paths inside its DoorDir now lead into `to`
  std::string from;    // DoorDir as saved
  std::string to;      // the directory the program runs from, as DoorDir now reads
};

// When the record's DoorDir is not `runningDir` (another directory, or one that no
// longer exists), DoorDir and every path inside it (the stock files, the log, the
// refund file, the message base, the swap directory) are moved under `runningDir`;
// paths elsewhere stay. Nothing changes when DoorDir is empty or is `runningDir`.
Rebase RebaseSetupPaths(SetupRecord& record, std::string_view runningDir);

}  // namespace veldc::shared
