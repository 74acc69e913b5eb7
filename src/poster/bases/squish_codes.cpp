#include "poster/bases/squish_area.h"

namespace veldc::poster {

const char* SquishCodeText(uint16_t code) {
  switch (code) {
    case kSquishNoIndexFile:
      return "the index file (.sqi) of the base could not be opened";
    case kSquishBadHeader:
      return "the base header has a length this program does not know";
    case kSquishNoNumber:
      return "the base has given out every message number it can; nothing was changed";
    case kSquishIndexFull:
      return "the index file (.sqi) cannot count another message; nothing was changed";
    case kSquishDataFull:
      return "the data file (.sqd) has no room for another frame";
    case kSquishDamaged:
      return "the message chain of the data file (.sqd) is damaged: run your message base's repair "
             "tool; nothing was changed";
    case kSquishCreateOpen:
      return "the base is open";
    case kSquishNoIndexMemory:
      return "no memory for the index";
    case kSquishIndexSeek:
      return "the index file could not be positioned";
    case kSquishNoMessage:
      return "no such message";
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
