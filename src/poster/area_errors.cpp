/*
 * Turns a code from the file helpers or a driver into one console phrase with its number, using
 * its own wording for the codes it lists and the DOS error text for the rest.
 */
#include "poster/area_errors.h"

#include "platform/dos_error.h"
#include "poster/bases/hudson_area.h"
#include "poster/dos_file.h"
#include "poster/file_ops.h"

namespace veldc::poster {
namespace {

const char* Describe(uint16_t code) {
  // The constants come from several headers but share one range of numbers; two with the same
  // value would not compile here.
  switch (code) {
    case 0:
      return "no message base of that kind";
    case kHudsonFull:
      return "the message base is full";
    case kHudsonInconsistent:
      return "the message base files do not agree; nothing was changed";
    case kHudsonBadBoard:
      return "the board number is not between 1 and 200";
    case kHudsonReadShort:
    case kShortRead:
      return "a file ended early";
    case kHudsonReadSeek:
      return "a file could not be positioned";
    case kShortWrite:
      return "a file could not be written whole";
    case kFileNotOpen:
      return "the file is not open";
    case kMissingFile:
      return "file not found";
    // Caught before the DOS text because a sharing conflict gives the same code as missing rights.
    case platform::kDosAccessDenied:
      return "access denied, or another program holds the base locked";
    default:
      return platform::DosErrorText(code);
  }
}

}  // namespace

std::string AreaErrorText(uint16_t code) {
  // The number stays visible behind any wording: code 0 gives "no message base of that kind (0)".
  return std::string(Describe(code)) + " (" + std::to_string(code) + ")";
}

}  // namespace veldc::poster
