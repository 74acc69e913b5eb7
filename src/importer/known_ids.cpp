#include "importer/known_ids.h"

#include "importer/line_reader.h"
#include "shared/stock_record.h"

namespace veldc::importer {

int LoadKnownIds(platform::File& file, IdSet* known) {
  int rc = file.Seek(0);
  if (rc != 0) return rc;
  LineReader reader(file);
  for (;;) {
    std::string_view line;
    bool atEnd = false;
    rc = reader.Next(&line, &atEnd);
    if (rc != 0) return rc;
    if (atEnd) return 0;
    std::string_view rest = shared::WithoutLineEnd(line);
    known->InsertPiecesOf(rest);
    // A lone CR ends a line for some readers: know the IDs of that reading too.
    if (rest.find('\r') == std::string_view::npos) continue;
    for (size_t cr; (cr = rest.find('\r')) != std::string_view::npos; rest.remove_prefix(cr + 1))
      known->InsertPiecesOf(rest.substr(0, cr));
    known->InsertPiecesOf(rest);
  }
}

}  // namespace veldc::importer
