// An ID list as another program or a damaged disk may write it, merged as the importer
// merges it: every record it yields is one whole 9-byte stock line, every skipped line
// is kept, and nothing is counted twice.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "importer/id_set.h"
#include "importer/list_merge.h"
#include "platform/file.h"
#include "shared/stock_record.h"

// A fresh set is 1.25 MB to clear; copying a cleared one is far cheaper than the
// instrumented fill, and keeps the fuzzer fast.
const veldc::importer::IdSet& EmptySet() {
  static const veldc::importer::IdSet empty;
  return empty;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  std::string path = fuzz::WriteScratch("CHIT10.TXT", fuzz::AsText(data, size));
  platform::File list;
  if (list.Open(path, {platform::Access::kRead, platform::Share::kDenyNone}) != 0) std::abort();
  importer::IdSet known = EmptySet();
  known.Insert("1000001");  // as if already in stock
  std::string records, rejected;
  importer::ListCounts counts;
  int lines = 0;
  if (importer::MergeList(
          list, &known, &records, &counts, [&](int n) { lines = n; }, &rejected) != 0)
    std::abort();
  if (lines != counts.read) std::abort();
  if (records.size() != static_cast<size_t>(counts.added) * 9) std::abort();
  if (counts.added + counts.skipped > counts.read) std::abort();
  importer::IdSet seen = EmptySet();
  seen.Insert("1000001");
  for (size_t at = 0; at < records.size(); at += 9) {
    std::string_view record(records.data() + at, 9);
    if (record.substr(7) != "\r\n" || !shared::IsChitId(record.substr(0, 7))) std::abort();
    if (!seen.Insert(record.substr(0, 7))) std::abort();
  }
  size_t keptLines = 0;
  for (size_t at = rejected.find("\r\n"); at != std::string::npos;
       at = rejected.find("\r\n", at + 2))
    ++keptLines;
  if (keptLines != static_cast<size_t>(counts.skipped)) std::abort();
  return 0;
}
