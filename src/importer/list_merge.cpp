#include "importer/list_merge.h"

#include "importer/line_reader.h"
#include "shared/stock_record.h"

namespace veldc::importer {

constexpr char kEndOfText = '\x1A';
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

namespace {

// Handles one line of the list (without its line end).
void MergeLine(std::string_view line, IdSet* known, std::string* records, ListCounts* counts,
               std::string* rejected) {
  size_t end = line.find_last_not_of(" \t");
  std::string_view id =
      end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
  ++counts->read;
  if (id.empty()) return;  // a blank line holds nothing to keep
  if (!shared::IsChitId(id)) {
    // Anything else would break the 9-byte records of the stock file; the line is
    // kept for the sysop instead.
    ++counts->skipped;
    if (rejected != nullptr) {
      rejected->append(line);
      rejected->append("\r\n");
    }
  } else if (known->Insert(id)) {
    shared::StockRecord record{std::string(id)};
    auto bytes = record.Encode();
    records->append(bytes.data(), bytes.size());
    ++counts->added;
  }
}

}  // namespace

int MergeList(platform::File& list, IdSet* known, std::string* records, ListCounts* counts,
              const std::function<void(int)>& onLine, std::string* rejected) {
  LineReader reader(list);
  bool first = true;
  for (;;) {
    std::string_view text;
    bool atEnd = false;
    int rc = reader.Next(&text, &atEnd);
    if (rc != 0) return rc;
    if (atEnd) return 0;
    size_t eot = text.find(kEndOfText);
    bool last = eot != std::string_view::npos;
    if (last) {
      text = text.substr(0, eot);
      if (text.empty()) return 0;
    }
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (first && text.substr(0, kUtf8Mark.size()) == kUtf8Mark)
      text.remove_prefix(kUtf8Mark.size());
    first = false;
    // The reader splits at line feeds; a carriage return alone ends a line too, and
    // one before the line feed belongs to it.
    for (;;) {
      size_t cr = text.find('\r');
      MergeLine(text.substr(0, cr), known, records, counts, rejected);
      if (onLine) onLine(counts->read);
      if (cr == std::string_view::npos || cr + 1 == text.size()) break;
      text.remove_prefix(cr + 1);
    }
    if (last) return 0;
  }
}

}  // namespace veldc::importer
