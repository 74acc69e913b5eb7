#include "importer/known_ids.h"

#include "shared/record_scan.h"
#include "shared/stock_record.h"

namespace veldc::importer {
namespace {

// Every ID a door could find in the line (with or without its line end).
void AddIdsOfLine(std::string_view line, IdSet* known) {
  std::string_view rest = shared::WithoutLineEnd(line);
  known->InsertPiecesOf(rest);
  // A lone CR ends a line for some readers: know the IDs of that reading too.
  if (rest.find('\r') == std::string_view::npos) return;
  for (size_t cr; (cr = rest.find('\r')) != std::string_view::npos; rest.remove_prefix(cr + 1))
    known->InsertPiecesOf(rest.substr(0, cr));
  known->InsertPiecesOf(rest);
}

}  // namespace

int LoadKnownIds(platform::File& file, IdSet* known) {
  return shared::ScanRecords<true>(
      file,
      [known](const char* record, int64_t) {
        // Seven characters that are no ID (the used mark) hold no shorter piece a door
        // could match either.
        known->AddIfId(record);
        return true;
      },
      [known](std::string_view line, int64_t) {
        AddIdsOfLine(line, known);
        return true;
      });
}

}  // namespace veldc::importer
