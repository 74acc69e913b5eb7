// The door's display path: display files for every kind of terminal, and door text
// with its colour descriptions. A file is shown only up to its 0x1A, so nothing after
// it may reach a CP437 terminal.
#include <cstdlib>
#include <string>

#include "door/kit/colour.h"
#include "door/kit/output_encoding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc::kit;
  std::string_view text = veldc::fuzz::AsText(data, size);
  for (bool avatar : {false, true})
    for (bool utf8 : {false, true}) {
      std::string shown = EncodeDisplayFile(text, avatar, utf8);
      if (!avatar && !utf8 && shown.find('\x1A') != std::string::npos) std::abort();
    }
  for (Emulation e : {Emulation::kAscii, Emulation::kAnsi, Emulation::kAvatar})
    for (bool utf8 : {false, true}) {
      uint8_t attribute = 0x07;
      std::string out = EncodeDoorText(text, {e, utf8}, &attribute);
      (void)out;
    }
  std::string plain = PlainConsoleText(text, false);
  (void)plain;
  uint8_t attribute = ParseColourDescription(text);
  for (Emulation e : {Emulation::kAscii, Emulation::kAnsi, Emulation::kAvatar})
    if (e == Emulation::kAscii && !ColourSequence(e, attribute).empty()) std::abort();
  return 0;
}
