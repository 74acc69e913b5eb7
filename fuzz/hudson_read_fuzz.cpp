// A damaged Hudson base read as the poster's reading side reads it: Open, then every
// Find operation with ReadHeader and ReadText over what it finds. Input: the board
// number in the first byte, then msginfo, msgidx, msghdr, msgtxt and msgtoidx.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "poster/bases/hudson_area.h"
#include "poster/bases/hudson_format.h"

namespace {

constexpr int kMaxSteps = 3000;  // bound every walk, so that a loop in the files shows

void ReadMessage(veldc::poster::HudsonArea& area) {
  area.ReadHeader();
  (void)area.GetFrom();
  (void)area.GetTo();
  (void)area.GetSubject();
  (void)area.GetDate();
  (void)area.GetTime();
  (void)area.GetNumber();
  area.ReadText();
  for (int chars = 0; !area.AtTextEnd(); ++chars) {
    if (chars > 64 * 256) std::abort();  // more text than a message can hold
    area.ReadChar();
  }
  area.ReadText();
  for (int lines = 0; !area.AtTextEnd() && lines < kMaxSteps; ++lines) area.ReadWrappedLine(79);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  if (size < 1) return 0;
  fuzz::ClearScratch();
  const int board = 1 + data[0] % 200;
  auto parts = fuzz::SplitParts(fuzz::AsText(data + 1, size - 1), 5);
  const char* names[] = {poster::hudson::kInfoFile, poster::hudson::kIndexFile,
                         poster::hudson::kHeaderFile, poster::hudson::kTextFile,
                         poster::hudson::kToIndexFile};
  for (size_t i = 0; i < 5; ++i) fuzz::WriteScratch(names[i], parts[i]);

  auto area = poster::HudsonArea::Make();
  if (!area) return 0;
  char location[8];
  std::snprintf(location, sizeof location, "%03d", board);
  area->SetLocation(std::string(location) + fuzz::ScratchDir());
  if (area->Open() != 0) return 0;
  (void)area->CountMessages();
  (void)area->GetHighNumber();
  (void)area->GetLastRead(0);

  area->FindFrom(1);
  for (int steps = 0; area->Found() && steps < kMaxSteps; ++steps) {
    ReadMessage(*area);
    area->FindNext();
  }
  area->FindFrom(area->GetHighNumber());
  for (int steps = 0; area->Found() && steps < kMaxSteps; ++steps) {
    ReadMessage(*area);
    area->FindPrevious();
  }
  area->FindAddressedFirst("Jane Sample", "Sysop");
  for (int steps = 0; area->AddressedFound() && steps < kMaxSteps; ++steps) {
    ReadMessage(*area);
    area->FindAddressedNext();
  }
  area->Close();
  return 0;
}
