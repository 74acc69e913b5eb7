// A Squish base shaped by the input (data, index and last-read files) read, searched,
// repaired under the lock and posted into.
#include "base_files.h"
#include "base_walk.h"
#include "fuzz_support.h"
#include "poster/bases/squish_area.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::UseFuzzSettings();
  std::string_view steering =
      fuzz::WriteBaseFiles(data, size, {"area.sqd", "area.sqi", "area.sql"});
  auto area = poster::SquishArea::Make();
  if (!area) return 0;
  area->SetLocation(fuzz::ScratchDir() + "area");
  fuzz::WalkHooks hooks;
  hooks.afterText = [&] { (void)area->TextOf(); };
  // The index is walked in its order, whatever numbers a damaged one holds.
  hooks.walkLimit = [&] { return int64_t{area->IndexCount()}; };
  hooks.fresh = []() -> std::unique_ptr<poster::MessageArea> {
    auto again = poster::SquishArea::Make();
    if (again) again->SetLocation(fuzz::ScratchDir() + "area");
    return again;
  };
  fuzz::WalkBase(*area, fuzz::ChoicesFrom(steering), hooks);
  area.reset();
  fuzz::ExpectOnlyFiles({"area.sqd", "area.sqi", "area.sql"});
  return 0;
}
