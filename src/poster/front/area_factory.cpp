#include "poster/front/area_factory.h"

#include "poster/bases/ezycom_area.h"
#include "poster/bases/hudson_area.h"
#include "poster/bases/jam_area.h"

namespace veldc::poster {
namespace {

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The driver for a format letter, tested in the order H, S, F, E, J. Letters whose
// driver is not built yet yield none, as unknown letters do.
AreaRef MakeDriver(char letter) {
  switch (letter) {
    case 'H':
      return HudsonArea::Make();
    case 'E':
      return EzycomArea::Make();
    case 'S':  // Squish
    case 'F':  // Fido *.MSG
      return nullptr;
    case 'J':
      return JamArea::Make();
    default:
      return nullptr;
  }
}

}  // namespace

bool CreateArea(std::string_view areaText, AreaRef& area) {
  area.reset();
  if (areaText.empty()) return false;
  area = MakeDriver(UpperLetter(areaText[0]));
  if (!area) return false;
  area->SetLocation(areaText.substr(1, kMaxLocation));
  return true;
}

bool OpenArea(std::string_view areaText, AreaRef& area, uint16_t* code) {
  if (code != nullptr) *code = 0;
  if (!CreateArea(areaText, area)) return false;
  uint16_t rc = area->Open();
  if (code != nullptr) *code = rc;
  if (rc != 0) {
    DisposeArea(area);
    return false;
  }
  return true;
}

bool CloseArea(AreaRef& area) {
  if (!area) return false;
  bool closed = area->Close() == 0;
  DisposeArea(area);
  return closed;
}

void DisposeArea(AreaRef& area) {
  area.reset();
}

}  // namespace veldc::poster
