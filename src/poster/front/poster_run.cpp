#include "poster/front/poster_run.h"

#include <algorithm>
#include <ostream>

#include "platform/signals.h"
#include "poster/date_time.h"
#include "poster/dos_file.h"
#include "poster/file_ops.h"
#include "poster/file_search.h"
#include "poster/front/area_errors.h"
#include "poster/front/area_factory.h"
#include "poster/front/poster_info.h"
#include "poster/text_file_reader.h"
#include "poster/text_utils.h"

namespace veldc::poster {
namespace {

void BlanksForUnderscores(std::string& text) {
  std::replace(text.begin(), text.end(), '_', ' ');
}

}  // namespace

KeptArea::~KeptArea() {
  if (area) CloseArea(area);
}

bool PostFile(const std::string& path, PostingSettings& s, std::ostream& console, KeptArea* kept) {
  TextFileReader reader;
  if (!reader.Open(path)) {
    console << " \xFE Unable to open msg text file: " << path << "\n";
    console << "   " << AreaErrorText(LastError()) << "\n";
    return false;
  }
  const char letter = s.AreaText.empty() ? '\0' : s.AreaText[0];
  KeptArea local;
  KeptArea& held = kept != nullptr ? *kept : local;
  AreaRef& area = held.area;
  uint16_t code = 0;
  if (area && held.areaText != s.AreaText) CloseArea(area);
  if (!area) {
    if (!OpenArea(s.AreaText, area, &code)) {
      console << " \xFE Unable to open msg base: " << s.AreaText << "\n";
      console << "   " << AreaErrorText(code, letter) << "\n";
      return false;
    }
    held.areaText = s.AreaText;
  }
  area->BeginMessage();
  for (;;) {
    std::string line = reader.ReadLine();
    if (!reader.LineAvailable()) break;
    if (ApplySettingLine(line, s)) continue;
    if (!line.empty() && line[0] == '\x01') {
      area->WriteKludge(line);
    } else {
      area->WriteLine(line);
    }
  }
  BlanksForUnderscores(s.FromName);
  BlanksForUnderscores(s.ToName);
  BlanksForUnderscores(s.Subject);

  // One reading of the clock for both, so that a post at midnight cannot carry one
  // day's date with the next day's time.
  const uint32_t now = CurrentDateTime();
  area->SetFrom(ProperCase(s.FromName));
  area->SetTo(ProperCase(s.ToName));
  area->SetSubject(s.Subject);
  area->SetPrivate(s.PrivateFlag);
  area->SetDate(DateText(now));
  area->SetTime(TimeText(now));
  area->SetLocal(true);
  area->SetEcho(true);
  area->SetOrigAddress(s.OrigAddress);
  area->SetDestAddress(s.DestAddress);
  bool cut = false;
  {
    // A hang-up or interrupt ends the poster only once the message is saved and the
    // base released, never between the writes of one save.
    platform::EndSignalsDeferred wholeSave;
    code = area->Save();
    cut = area->TextWasCut();
    if (code != 0 || !area->PostsAgainWithoutReopening()) CloseArea(area);
  }
  if (code != 0)
    console << " \xFE Error saving message\n   " << AreaErrorText(code, letter) << "\n";
  else if (cut)
    console << " \xFE Message text longer than the base holds, saved cut short: " << path << "\n";
  return code == 0;
}

int RunPoster(const std::vector<std::string>& words, std::ostream& console) {
  bool anyWord =
      std::any_of(words.begin(), words.end(), [](const std::string& w) { return !w.empty(); });
  if (!anyWord) return kExitEmptyCommandLine;
  console << "\n";
  PostingSettings settings;
  bool understood = true;
  for (const std::string& word : words)
    understood = ApplyCommandWord(word, settings, console) && understood;
  // A mistyped switch would post with a setting the caller did not ask for.
  if (!understood) {
    console << shared::UsageHint(kPosterInfo);
    console.flush();
    return kExitNotUnderstood;
  }

  int status = kExitPosted;
  KeptArea kept;
  FileSearch search;
  for (search.FindFirst(settings.FilePattern); search.Found(); search.FindNext()) {
    const std::string path = search.FoundPath();
    // A file whose message was not saved is kept: what it asks for must not be lost.
    if (!PostFile(path, settings, console, &kept)) {
      status = kExitNotPosted;
      continue;
    }
    if (!settings.EraseFlag) continue;
    if (EraseFile(path)) {
      console << "\n";
    } else {
      console << " \xFE Unable to erase msg text file: " << path << "\n";
    }
  }
  console.flush();
  return status;
}

}  // namespace veldc::poster
