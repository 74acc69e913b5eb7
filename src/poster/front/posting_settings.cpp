#include "poster/front/posting_settings.h"

#include <ostream>

#include "poster/text_utils.h"
#include "shared/caller_text.h"

namespace veldc::poster {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A name or subject goes into a header as it stands: a CR or ESC in it (from a caller's
// name, say) would start a line of its own in a reader or steer a terminal.
std::string HeaderValue(std::string_view value, size_t max) {
  return CutTo(shared::WithoutControlCharacters(value), max);
}

// Sets what the letter names; false for a letter that names nothing.
bool ApplySetting(char letter, std::string_view value, PostingSettings& s, bool fromCommandLine) {
  switch (Upper(letter)) {
    case 'A':
      if (!fromCommandLine) return false;  // a text file never chooses the area
      s.AreaText = CutTo(value, PostingSettings::kAreaMax);
      return true;
    case 'F':
      s.FromName = HeaderValue(value, PostingSettings::kNameMax);
      return true;
    case 'T':
      s.ToName = HeaderValue(value, PostingSettings::kNameMax);
      return true;
    case 'S':
      s.Subject = HeaderValue(value, PostingSettings::kSubjectMax);
      return true;
    case 'P':
      s.PrivateFlag = true;
      return true;
    case 'E':
      s.EraseFlag = true;
      return true;
    case 'O':
      // The parser's verdict is not used: what it read is taken as it is.
      ParseAddress(value, s.OrigAddress, &s.DestAddress);
      return true;
    case 'D':
      ParseAddress(value, s.DestAddress, &s.OrigAddress);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ApplyCommandWord(std::string_view word, PostingSettings& s, std::ostream& console) {
  if (word.empty()) return true;
  if (word[0] != '-') {
    s.FilePattern = CutTo(word, PostingSettings::kPatternMax);
    return true;
  }
  if (word.size() >= 2 && ApplySetting(word[1], word.substr(2), s, true)) return true;
  console << "Invalid cmd line param: " << word << "\n";
  return false;
}

bool ApplySettingLine(std::string_view line, PostingSettings& s) {
  if (line.size() < 2 || line[0] != '%') return false;
  return ApplySetting(line[1], line.substr(2), s, false);
}

}  // namespace veldc::poster
