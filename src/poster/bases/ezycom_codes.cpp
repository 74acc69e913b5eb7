/*
 * Turns the driver's own result codes into fixed texts for a person to read and leaves other codes
 * unanswered.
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
    case kEzycomBadRange:
      return "the area's header file (msghNNN.bbs) holds a message whose text lies past the end "
             "of its text file (msgtNNN.bbs): run your message base's repair tool; nothing was "
             "changed";
    case kEzycomCutHeader:
      return "the area's header file (msghNNN.bbs) ends in a cut header of a message "
             "msgcount.bbs counts: run your message base's repair tool; nothing was changed";
    // DOS codes, which the driver also returns, and 0 end here; the null result must be tested
    // before a std::string is made from it.
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
