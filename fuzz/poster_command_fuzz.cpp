// The poster's command words (the first part, one word a line) and the setting lines
// of a message text (the second part): every field stays within what it holds.
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "poster/front/posting_settings.h"

namespace {

template <typename Fn>
void EachLine(std::string_view text, Fn&& fn) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void CheckLimits(const veldc::poster::PostingSettings& s) {
  using veldc::poster::PostingSettings;
  if (s.AreaText.size() > PostingSettings::kAreaMax ||
      s.FromName.size() > PostingSettings::kNameMax ||
      s.ToName.size() > PostingSettings::kNameMax ||
      s.Subject.size() > PostingSettings::kSubjectMax ||
      s.FilePattern.size() > PostingSettings::kPatternMax)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
  poster::PostingSettings settings;
  std::ostringstream console;
  EachLine(parts[0],
           [&](std::string_view word) { poster::ApplyCommandWord(word, settings, console); });
  CheckLimits(settings);
  EachLine(parts[1], [&](std::string_view line) { poster::ApplySettingLine(line, settings); });
  CheckLimits(settings);
  return 0;
}
