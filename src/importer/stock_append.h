#pragma once

#include <string_view>

#include "platform/file.h"

namespace veldc::importer {

// Appends the records to the end of the stock file and writes them to disk, first
// ending a last line that has no line end so that the first record starts a line of
// its own. Returns 0, or the DOS code of the failure, in which case the file has been
// cut back to its old size so that no half record is left behind.
int AppendRecords(platform::File& stock, std::string_view records);

// Repairs the end a killed append leaves: the records go out in one write, so a kill
// can leave the start of a record after the last line end. A tail of 1 to 6 digits is
// cut back (its ID is still in the list, which is deleted only after the append is on
// disk); a whole ID without its line end (7 digits, perhaps a CR) gets the line end,
// so that a door can find it. Any other tail is not a record of ours and is left
// alone. 0, or the DOS code.
int RepairTornRecord(platform::File& stock);

}  // namespace veldc::importer
