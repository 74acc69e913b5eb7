#pragma once

#include <string_view>

#include "platform/file.h"

namespace veldc::importer {

// Appends the records to the end of the stock file and writes them to disk, first
// ending a last line that has no line end so that the first record starts a line of
// its own. Returns 0, or the DOS code of the failure, in which case the file has been
// cut back to its old size so that no half record is left behind.
int AppendRecords(platform::File& stock, std::string_view records);

}  // namespace veldc::importer
