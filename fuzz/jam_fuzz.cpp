// A JAM base shaped by the input (header, text, index, last-read and save journal
// files) read, searched and posted into.
#include <fstream>
#include <iterator>
#include <string>

#include "base_files.h"
#include "base_walk.h"
#include "fuzz_support.h"
#include "poster/bases/jam_area.h"
#include "poster/crc32.h"

namespace {

// A save journal is only believed when its checksum holds: unless the steering bytes
// say otherwise, the checksum of one the input holds is made right, so that the
// fuzzer reaches the repairs the journal's fields lead to.
void SealJournal(std::string_view steering) {
  if (steering.size() > 4 && (static_cast<uint8_t>(steering[4]) & 4) != 0) return;
  const std::string path = veldc::fuzz::ScratchDir() + "area.jsv";
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (bytes.size() < 32 || bytes.compare(0, 4, "VJS1") != 0) return;
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < 28; ++i)
    crc = veldc::poster::Crc32Update(static_cast<uint8_t>(bytes[i]), crc);
  crc = ~crc;
  for (size_t i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(crc >> (8 * i));
  veldc::fuzz::WriteScratch("area.jsv", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::UseFuzzSettings();
  std::string_view steering = fuzz::WriteBaseFiles(
      data, size, {"area.jhr", "area.jdt", "area.jdx", "area.jlr", "area.jsv"});
  SealJournal(steering);
  auto area = poster::JamArea::Make();
  if (!area) return 0;
  area->SetLocation(fuzz::ScratchDir() + "area");
  fuzz::WalkHooks hooks;
  hooks.afterText = [&] {
    (void)area->StoredText();
    (void)area->ControlLines();
  };
  hooks.fresh = []() -> std::unique_ptr<poster::MessageArea> {
    auto again = poster::JamArea::Make();
    if (again) again->SetLocation(fuzz::ScratchDir() + "area");
    return again;
  };
  fuzz::WalkBase(*area, fuzz::ChoicesFrom(steering), hooks);
  area.reset();
  fuzz::ExpectOnlyFiles({"area.jhr", "area.jdt", "area.jdx", "area.jlr", "area.jsv"});
  return 0;
}
