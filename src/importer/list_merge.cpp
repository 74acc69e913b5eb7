#include "importer/list_merge.h"

#include "importer/line_reader.h"
#include "shared/stock_record.h"

namespace veldc::importer {

constexpr char kEndOfText = '\x1A';

int MergeList(platform::File& list, IdSet* known, std::string* records, ListCounts* counts,
              const std::function<void(int)>& onLine) {
  LineReader reader(list);
  for (;;) {
    std::string_view line;
    bool atEnd = false;
    int rc = reader.Next(&line, &atEnd);
    if (rc != 0) return rc;
    if (atEnd) return 0;
    size_t eot = line.find(kEndOfText);
    bool last = eot != std::string_view::npos;
    if (last) {
      line = line.substr(0, eot);
      if (line.empty()) return 0;
    }
    std::string_view id = shared::WithoutLineEnd(line);
    ++counts->read;
    if (!shared::IsChitId(id)) {
      // Anything else would break the 9-byte records of the stock file.
      ++counts->skipped;
    } else if (known->Insert(id)) {
      // The record of an ID is the ID and its line end.
      records->append(id);
      records->append(shared::kLineEnd);
      ++counts->added;
    }
    if (onLine) onLine(counts->read);
    if (last) return 0;
  }
}

}  // namespace veldc::importer
