/*
 * Maps an area error code to fixed English text, and gives nullptr for a code it does not know, so
 * callers must test the result before printing it.
 */
#include "poster/bases/ezycom_area.h"

namespace veldc::poster {

const char* EzycomCodeText(uint16_t code) {
  switch (code) {
    case kEzycomBadText:
      return "the message text lies outside the text file";
    case kEzycomBadArea:
      return "the area number is not between 1 and 999";
    case kEzycomNoMessage:
      return "there is no message with that number";
    case kEzycomBadLastRead:
      return "the last-read record is too short for this area";
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
