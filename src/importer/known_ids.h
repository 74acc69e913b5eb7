#pragma once

#include "importer/id_set.h"
#include "platform/file.h"

namespace veldc::importer {

// Adds to *known every ID a door could find in the file (a stock file or USED.ID),
// reading from the start: 0, or the DOS code of a failed read.
int LoadKnownIds(platform::File& file, IdSet* known);

}  // namespace veldc::importer
