/*
 * Maps the Hudson driver's own codes to fixed text through one stateless switch; the strings are
 * literals, so the pointers stay valid for the whole run and are not to be freed.
 */
#include "poster/bases/hudson_area.h"

namespace veldc::poster {

const char* HudsonCodeText(uint16_t code) {
  switch (code) {
    case kHudsonFull:
      return "the message base is full";
    // This text and the next promise an untouched base, so a path may return either code only
    // before it has written anything.
    case kHudsonInconsistent:
      return "the message base files do not agree (msginfo.bbs is not one 406-byte record, or "
             "a base file is missing): run your message base's repair tool; nothing was changed";
    case kHudsonBadRange:
      return "msghdr.bbs holds a header naming text past the end msgtxt.bbs can reach: run "
             "your message base's repair tool; nothing was changed";
    case kHudsonBadBoard:
      return "the board number is not between 1 and 200";
    case kHudsonReadShort:
      return "a file ended early";
    case kHudsonReadSeek:
      return "a file could not be positioned";
    // Zero and DOS codes, such as the access-denied one Save returns when the lock fails, end
    // here, so test for null before printing.
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
