/*
 * Maps the message base's own result codes to fixed English sentences. A code it does not know
 * gives a null pointer, so the result must be tested before it is used as text.
 */
#include "poster/bases/hudson_area.h"

namespace veldc::poster {

const char* HudsonCodeText(uint16_t code) {
  switch (code) {
    case kHudsonFull:
      return "the message base is full";
    case kHudsonInconsistent:
      return "the message base files do not agree; nothing was changed";
    case kHudsonBadBoard:
      return "the board number is not between 1 and 200";
    case kHudsonReadShort:
      return "a file ended early";
    case kHudsonReadSeek:
      return "a file could not be positioned";
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
