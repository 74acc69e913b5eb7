/*
 * Turns an error code into console text by asking the more specific source first. The driver
 * picked by the format letter may know the code as its own; failing that, Describe words the file
 * helpers' codes and leaves the rest to the platform's DOS texts. The number is appended in either
 * case.
 */
#include "poster/front/area_errors.h"

#include "platform/dos_error.h"
#include "poster/bases/ezycom_area.h"
#include "poster/bases/fido_area.h"
#include "poster/bases/hudson_area.h"
#include "poster/bases/jam_area.h"
#include "poster/bases/squish_area.h"
#include "poster/dos_file.h"
#include "poster/file_ops.h"

namespace veldc::poster {
namespace {

// The driver's own text for a code of its own; nullptr when the code is not one.
const char* DriverText(char letter, uint16_t code) {
  // Both cases are listed because PostFile passes the first character of the area text without
  // changing its case.
  switch (letter) {
    case 'H':
    case 'h':
      return HudsonCodeText(code);
    case 'S':
    case 's':
      return SquishCodeText(code);
    case 'F':
    case 'f':
      return FidoCodeText(code);
    case 'E':
    case 'e':
      return EzycomCodeText(code);
    case 'J':
    case 'j':
      return JamCodeText(code);
    default:
      return nullptr;
  }
}

const char* Describe(uint16_t code) {
  switch (code) {
    case 0:
      return "no message base of that kind";
    case kShortRead:
      return "a file ended early";
    case kShortWrite:
      return "a file could not be written whole";
    case kFileNotOpen:
      return "the file is not open";
    case kMissingFile:
      return "file not found";
    case platform::kDosAccessDenied:
      return "access denied, or another program holds the base locked";
    default:
      return platform::DosErrorText(code);
  }
}

}  // namespace

std::string AreaErrorText(uint16_t code, char formatLetter) {
  // Code 0 skips the drivers, since it means that none was built. Code 100 without a letter finds
  // no driver either and becomes "a file ended early (100)".
  const char* text = code != 0 ? DriverText(formatLetter, code) : nullptr;
  // An Ezycom area lives in a subdirectory of the base that the sysop makes.
  if (code == platform::kDosPathNotFound && (formatLetter == 'E' || formatLetter == 'e'))
    text = "path not found: the base directory or the area's AREAn subdirectory is missing";
  // Reached with a null text only when neither the driver nor the Ezycom case above supplied one.
  if (text == nullptr) text = Describe(code);
  return std::string(text) + " (" + std::to_string(code) + ")";
}

}  // namespace veldc::poster
