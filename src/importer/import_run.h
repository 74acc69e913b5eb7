#pragma once

#include <string>

#include "importer/console.h"

namespace veldc::importer {

struct ImportSettings {
  std::string directory;    // the directory of the stock files and lists; empty: the current one
  int waitLimitMs = 30000;  // how long to wait for files a door holds
};

// Merges CHIT10.TXT into ACTIVE10.DAT and CHIT25.TXT into ACTIVE25.DAT, creating
// USED.ID and the stock files when missing, deletes each list that was merged and
// prints what happened. Returns the exit code: 0, or 1 when a list could not be
// merged (it is then left in place) or a merged list could not be deleted.
int ImportLists(const ImportSettings& settings, Console& console);

}  // namespace veldc::importer
