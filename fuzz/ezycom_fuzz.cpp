// An Ezycom base shaped by the input (an area's header and text files, the addressee
// index, the export flags, the message counts and the combined last-read file) read,
// searched and posted into.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "base_files.h"
#include "base_walk.h"
#include "fuzz_support.h"
#include "poster/bases/ezycom_area.h"
#include "poster/bases/ezycom_format.h"

namespace {

// The area the input's files belong to: 7 unless the steering bytes' eighth byte picks
// another, at the ends of the number range and of a subdirectory's share of it.
int AreaOf(const uint8_t* data, size_t size) {
  static constexpr int kAreas[] = {7, 1, 100, 101, 999, 512};
  return size > 7 ? kAreas[data[7] % std::size(kAreas)] : 7;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::UseFuzzSettings();
  const int number = AreaOf(data, size);
  const std::string dir = poster::ezycom::AreaDirName(number);
  const std::vector<std::string> files = {dir + "/" + poster::ezycom::HeaderFileName(number),
                                          dir + "/" + poster::ezycom::TextFileName(number),
                                          "msgfast.bbs",
                                          "msgexprt.bbs",
                                          "msgcount.bbs",
                                          "lastcomb.bbs"};
  std::string_view steering = fuzz::WriteBaseFiles(data, size, files);
  std::filesystem::create_directories(fuzz::ScratchDir() + dir);
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%04d", number);
  const std::string location = prefix + fuzz::ScratchDir();
  auto area = poster::EzycomArea::Make();
  if (!area) return 0;
  area->SetLocation(location);
  fuzz::WalkHooks hooks;
  hooks.afterText = [&] { (void)area->TextOf(); };
  hooks.fresh = [&]() -> std::unique_ptr<poster::MessageArea> {
    auto again = poster::EzycomArea::Make();
    if (again) again->SetLocation(location);
    return again;
  };
  fuzz::WalkBase(*area, fuzz::ChoicesFrom(steering), hooks);
  area.reset();
  std::vector<std::string> allowed = files;
  allowed.push_back(dir);
  fuzz::ExpectOnlyFiles(allowed);
  return 0;
}
