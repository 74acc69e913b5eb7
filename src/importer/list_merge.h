#pragma once

#include <functional>
#include <string>

#include "importer/id_set.h"
#include "platform/file.h"

namespace veldc::importer {

struct ListCounts {
  int read = 0;     // lines of the list
  int added = 0;    // IDs new to the stock
  int skipped = 0;  // lines that are neither blank nor a 7-digit ID
};

// Reads the list from its start to its end (or to a Ctrl-Z, where a DOS
// text file ends) and appends to *records the 9-byte stock record of every ID that
// *known does not hold yet, adding the ID to *known so that a second copy in the list
// is not added again. Lines end at CR LF, LF or CR alone; blanks and tabs after an ID
// and a UTF-8 byte-order mark before the first line are ignored. A skipped line is
// appended to *rejected (when given) with CR LF. onLine, when set, gets the count of
// lines read after each line. Returns 0, or the DOS code of a failed read.
int MergeList(platform::File& list, IdSet* known, std::string* records, ListCounts* counts,
              const std::function<void(int)>& onLine, std::string* rejected = nullptr);

}  // namespace veldc::importer
