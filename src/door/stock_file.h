#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/open_retry.h"
#include "platform/file.h"

// Redeeming a CHIT ID against the stock files ACTIVE10.DAT and ACTIVE25.DAT. A stock
// file is held with deny-all sharing while one ID is looked up and marked, so another
// node waits until the mark is on disk and one ID is credited once.

namespace veldc::door {

// Finds the first available record holding exactly `id`: a line whose bytes before
// its line end (CR LF, or LF alone) are the 7 characters. Longer or shorter lines,
// and a last line without a line end, never match. 0 with *offset the line's start
// or -1, or the DOS code of a failed read.
int FindAvailableId(platform::File& stock, std::string_view id, int64_t* offset);

// Overwrites the 7 characters of the record at `offset` with the used mark; the
// line end stays as it is.
int MarkIdUsed(platform::File& stock, int64_t offset);
// Writes the ID back over its mark; 0 or the DOS code.
int RestoreId(platform::File& stock, int64_t offset, std::string_view id);

struct StockFiles {
  std::string active10;  // $10 IDs
  std::string active25;  // $25 IDs
  std::string usedIds;   // USED.ID
};

struct IdCheck {
  int value = 0;                      // 10, 25, or 0 when the ID was not redeemed
  std::vector<std::string> problems;  // for the log: files that failed on the way
};

// Looks the ID up in the $10 file, then the $25 file; a match is marked used, added
// to USED.ID and worth its file's value. When USED.ID cannot be opened nothing is
// marked and the ID stays available; when it already holds the ID (a second copy in
// the stock) nothing is credited.
IdCheck CheckChitId(const FileOpener& opener, const StockFiles& files, std::string_view id);

}  // namespace veldc::door
