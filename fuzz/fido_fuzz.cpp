// A *.MSG directory shaped by the input (four numbered messages and the last-read
// file) read, searched and posted into: the new message takes the next number and
// reads back, and no composer's file is left behind.
#include "base_files.h"
#include "base_walk.h"
#include "fuzz_support.h"
#include "poster/bases/fido_area.h"

namespace {

const std::vector<std::string> kFiles = {"1.msg", "2.msg", "3.msg", "4.msg", "lastread"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::UseFuzzSettings();
  fuzz::ClearScratch();
  std::string_view steering = fuzz::WriteBaseFiles(data, size, kFiles);
  auto area = poster::FidoArea::Make();
  if (!area) return 0;
  area->SetLocation(fuzz::ScratchDir());
  fuzz::WalkHooks hooks;
  hooks.fresh = []() -> std::unique_ptr<poster::MessageArea> {
    auto again = poster::FidoArea::Make();
    if (again) again->SetLocation(fuzz::ScratchDir());
    return again;
  };
  fuzz::WalkBase(*area, fuzz::ChoicesFrom(steering), hooks);
  area.reset();
  std::vector<std::string> allowed = kFiles;
  allowed.push_back("5.msg");  // the one a save adds
  fuzz::ExpectOnlyFiles(allowed);
  return 0;
}
