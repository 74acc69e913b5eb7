// An Ezycom base shaped by the input (area 7's header and text files, the addressee
// index, the export flags, the message counts and the combined last-read file) read,
// searched and posted into.
#include <filesystem>

#include "base_files.h"
#include "base_walk.h"
#include "fuzz_support.h"
#include "poster/bases/ezycom_area.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::UseFuzzSettings();
  std::string_view steering =
      fuzz::WriteBaseFiles(data, size,
                           {"AREA1/msgh007.bbs", "AREA1/msgt007.bbs", "msgfast.bbs",
                            "msgexprt.bbs", "msgcount.bbs", "lastcomb.bbs"});
  std::filesystem::create_directories(fuzz::ScratchDir() + "AREA1");
  auto area = poster::EzycomArea::Make();
  if (!area) return 0;
  area->SetLocation("0007" + fuzz::ScratchDir());
  fuzz::WalkHooks hooks;
  hooks.afterText = [&] { (void)area->TextOf(); };
  hooks.fresh = []() -> std::unique_ptr<poster::MessageArea> {
    auto again = poster::EzycomArea::Make();
    if (again) again->SetLocation("0007" + fuzz::ScratchDir());
    return again;
  };
  fuzz::WalkBase(*area, fuzz::ChoicesFrom(steering), hooks);
  area.reset();
  fuzz::ExpectOnlyFiles({"AREA1", "AREA1/msgh007.bbs", "AREA1/msgt007.bbs", "msgfast.bbs",
                         "msgexprt.bbs", "msgcount.bbs", "lastcomb.bbs"});
  return 0;
}
