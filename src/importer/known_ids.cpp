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
    known->InsertPiecesOf(shared::WithoutLineEnd(line));
  }
}

}  // namespace veldc::importer
