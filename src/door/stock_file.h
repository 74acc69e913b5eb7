#pragma once

#include <cstdint>
#include <functional>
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

// The same for several IDs in one pass over the file: (*found)[i] gets the offsets of
// the first limits[i] available records of ids[i], in file order (fewer when the file
// holds fewer). The read stops once every ID has all it asks for. 0, or the DOS code.
int FindAvailableIds(platform::File& stock, const std::vector<std::string>& ids,
                     const std::vector<size_t>& limits, std::vector<std::vector<int64_t>>* found);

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
  // Not redeemed because a file it needs could not be opened, read or written: the ID
  // may well be valid and stays as it was, to be tried again once the file is back.
  bool unchecked = false;
};

// Told about an ID while its stock file is held, so that a record of it is on disk
// before anything is spent: found(value) before the ID goes into USED.ID and is
// marked (a code other than 0 leaves the ID alone), marked() once the mark is on
// disk, undone() when it was not marked after all.
struct RedeemSteps {
  std::function<int(int value)> found;
  std::function<void()> marked;
  std::function<void()> undone;
};

// Looks the ID up in the $10 file, then the $25 file; a match is added to USED.ID,
// then marked used, and is worth its file's value. USED.ID is what makes an ID spent:
// an ID it already holds is never credited again (a second copy in the stock), and
// one it took is credited even when the mark cannot be written. In that order a kill
// can leave an ID in USED.ID that is still available (the next door's recovery marks
// and credits it), never one that is marked but missing from USED.ID, which an import
// would bring back. When USED.ID cannot be opened or written nothing is marked and the
// ID stays available.
IdCheck CheckChitId(const FileOpener& opener, const StockFiles& files, std::string_view id,
                    const RedeemSteps& steps = {});

// Redeems the IDs a caller entered (an ID may stand more than once) as CheckChitId
// would one after the other, with each stock file read once for all of them. Both
// stock files and USED.ID are opened together, or not at all while another program
// holds one (see OpenAllWithRetry), and held from the reading to the last mark. Then,
// in the order entered, each ID goes through the steps stepsFor(i) gives, as in
// CheckChitId, and checked(i, result) is told while the files are still held.
void CheckChitIds(const FileOpener& opener, const StockFiles& files,
                  const std::vector<std::string>& ids,
                  const std::function<RedeemSteps(size_t)>& stepsFor,
                  const std::function<void(size_t, const IdCheck&)>& checked);

}  // namespace veldc::door
