// The stock files and USED.ID as a damaged disk or another program may leave them:
// the door's search and redemption, and the importer's loading of the same files.
// What the door can find the importer must know, or an ID could be imported twice;
// a redemption changes no file's length but USED.ID's, which grows by one line.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/stock_file.h"
#include "fuzz_support.h"
#include "importer/id_set.h"
#include "importer/known_ids.h"
#include "platform/file.h"
#include "shared/stock_record.h"

namespace {

using veldc::platform::Access;
using veldc::platform::File;
using veldc::platform::Share;

uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

// A fresh set is 1.25 MB to clear; copying a cleared one is far cheaper than the
// instrumented fill, and keeps the fuzzer fast.
const veldc::importer::IdSet& EmptySet() {
  static const veldc::importer::IdSet empty;
  return empty;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::ClearScratch();
  auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 4);
  door::StockFiles files{fuzz::WriteScratch("ACTIVE10.DAT", parts[0]),
                         fuzz::WriteScratch("ACTIVE25.DAT", parts[1]),
                         fuzz::WriteScratch("USED.ID", parts[2])};
  std::string id(parts[3].substr(0, 7));

  for (const std::string* path : {&files.active10, &files.active25, &files.usedIds}) {
    File file;
    if (file.Open(*path, {Access::kRead, Share::kDenyNone}) != 0) std::abort();
    importer::IdSet known = EmptySet();
    if (importer::LoadKnownIds(file, &known) != 0) std::abort();
    if (path == &files.usedIds) continue;
    int64_t offset = -1;
    if (file.Seek(0) != 0 || door::FindAvailableId(file, id, &offset) != 0) std::abort();
    // The door asks only for IDs of 7 digits; the set holds nothing else.
    if (offset >= 0 && shared::IsChitId(id) && !known.Contains(id)) std::abort();
  }

  const uintmax_t before10 = SizeOf(files.active10), before25 = SizeOf(files.active25),
                  beforeUsed = SizeOf(files.usedIds);
  door::FileOpener opener{door::RetryPolicy{nullptr, 0, 0}};
  door::IdCheck check = door::CheckChitId(opener, files, id);
  if (check.value != 0 && check.value != 10 && check.value != 25) std::abort();
  if (SizeOf(files.active10) != before10 || SizeOf(files.active25) != before25) std::abort();
  // A redeemed ID is a line of its own at the end of USED.ID.
  const uintmax_t grown = SizeOf(files.usedIds) - beforeUsed;
  if (check.value == 0 ? grown != 0 : grown < 9 || grown > 11) std::abort();
  if (check.value > 0) {
    File used;
    if (used.Open(files.usedIds, {Access::kRead, Share::kDenyNone}) != 0) std::abort();
    int64_t at = -1;
    if (door::FindAvailableId(used, id, &at) != 0 || at < 0) std::abort();
  }
  // The same ID never counts twice.
  if (check.value > 0 && door::CheckChitId(opener, files, id).value != 0) std::abort();
  return 0;
}
