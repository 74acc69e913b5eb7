// A message text file read as the poster reads it, with its setting lines applied:
// lines never hold a line end nor pass 255 characters, the names and the subject the
// lines set hold no control character, and the reading ends.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "poster/front/posting_settings.h"
#include "poster/text_file_reader.h"
#include "shared/caller_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  std::string path = fuzz::WriteScratch("VELDCHIT.TMP", fuzz::AsText(data, size));
  poster::TextFileReader reader;
  if (!reader.Open(path)) std::abort();
  poster::PostingSettings settings;
  size_t lines = 0;
  for (;;) {
    std::string line = reader.ReadLine();
    if (!reader.LineAvailable()) break;
    if (line.size() > poster::TextFileReader::kMaxLine ||
        line.find_first_of("\r\n") != std::string::npos)
      std::abort();
    if (++lines > size + 1) std::abort();  // more lines than bytes: the reader is stuck
    poster::ApplySettingLine(line, settings);
  }
  reader.Close();
  for (const std::string* text : {&settings.FromName, &settings.ToName, &settings.Subject})
    if (shared::WithoutControlCharacters(*text) != *text) std::abort();
  return 0;
}
