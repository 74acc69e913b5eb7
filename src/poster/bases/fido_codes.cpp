/*
 * Turns the driver's own result codes into string literals, which the caller must not free; 0 and
 * codes not listed here give nullptr, so a caller has to test before printing.
 */
#include "poster/bases/fido_area.h"

namespace veldc::poster {

const char* FidoCodeText(uint16_t code) {
  switch (code) {
    case kFidoNoTempName:
      return "no new file can be made in the message directory (is it there?)";
    case kFidoNoTempFile:
      return "the message file could not be created";
    case kFidoNumbersUsedUp:
      return "the message directory holds number 65535; no higher number is left";
    case kFidoNoMessage:
      return "there is no message of that number";
    case kFidoCannotOpen:
      return "the message file could not be opened";
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
