/*
 * Fills the kit's settings from keyword lines and reads the two kinds of value with a syntax of
 * their own, paging hours and colour phrases. The file is read whole and cut at line ends, and
 * each line is split into keyword, value and comment before it sets a field. A later line with the
 * same keyword overwrites the earlier one, and fields without a line keep what the caller put in.
 * Values that do not parse fall back to a fixed result and are not reported.
 */
#include "door/kit/keyword_file.h"

#include <cctype>
#include <vector>

#include "platform/file.h"
#include "shared/ascii.h"

namespace veldc::kit {
namespace {

constexpr size_t kKeywordLength = 32;
constexpr size_t kNameLength = 39;

// The position is the weekday and the index into pagingHours, so the order has to stay Sunday
// first.
constexpr std::array<std::string_view, 7> kPagingKeywords = {
    "SundayPagingHours",   "MondayPagingHours", "TuesdayPagingHours", "WednesdayPagingHours",
    "ThursdayPagingHours", "FridayPagingHours", "SaturdayPagingHours"};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

using shared::EqualsIgnoringCase;

int PagingDay(std::string_view keyword) {
  for (size_t day = 0; day < kPagingKeywords.size(); ++day)
    if (EqualsIgnoringCase(keyword, kPagingKeywords[day])) return static_cast<int>(day);
  return -1;
}

// The number from the first digit of the value on; 0 without digits.
long NumberOf(std::string_view value) {
  size_t at = 0;
  while (at < value.size() && !IsDigit(value[at])) ++at;
  // Stops at nine digits, so the result fits the int fields it goes to: 1234567890 reads as
  // 123456789.
  long n = 0;
  while (at < value.size() && IsDigit(value[at]) && n < 100000000) n = n * 10 + (value[at++] - '0');
  return n;
}

// Where the comment of a line starts. In a paging-hours line a ";" between two digits
// separates hours and minutes, so it cannot start the comment there.
size_t CommentStart(std::string_view line, bool pagingLine) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ';') continue;
    // In "08;00 22;00 ; late" the first two semicolons stand between digits and are passed over;
    // the third has a blank before it and starts the comment. On other lines the first semicolon
    // counts.
    bool betweenDigits =
        i > 0 && i + 1 < line.size() && IsDigit(line[i - 1]) && IsDigit(line[i + 1]);
    if (!(pagingLine && betweenDigits)) return i;
  }
  return line.size();
}

std::string DropTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) {
    // C:/ keeps its slash, since C: alone means the current directory of the drive; C:/DOORS/
    // loses it.
    bool driveRoot = dir.size() == 3 && dir[1] == ':';
    if (driveRoot) break;
    dir.pop_back();
  }
  return dir;
}

// Minutes after midnight of "HH:MM" (or "HH" alone); -1 when it is no time.
int ParseTime(std::string_view text) {
  size_t at = 0;
  int hours = 0, minutes = 0, digits = 0;
  while (at < text.size() && IsDigit(text[at]) && digits < 3) {
    hours = hours * 10 + (text[at++] - '0');
    ++digits;
  }
  if (digits == 0) return -1;
  if (at < text.size()) {
    char sep = text[at++];
    if (sep != ':' && sep != '.' && sep != ',' && sep != ';') return -1;
    digits = 0;
    while (at < text.size() && IsDigit(text[at]) && digits < 3) {
      minutes = minutes * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || at != text.size()) return -1;
  }
  // 24:00 is allowed as 1440 so that hours can run to the end of the day; 24:01 is not.
  if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0)) return -1;
  return hours * 60 + minutes;
}

void ApplyLine(std::string_view line, KitConfig* config) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  size_t keyEnd = at;
  while (keyEnd < line.size() && !IsBlank(line[keyEnd]) && line[keyEnd] != ';') ++keyEnd;
  std::string_view keyword = line.substr(at, keyEnd - at);
  // Covers blank lines and lines that open with a semicolon, since the keyword ends before one.
  if (keyword.empty()) return;
  if (keyword.size() > kKeywordLength) keyword = keyword.substr(0, kKeywordLength);

  // The day has to be known before the comment is cut, because CommentStart treats paging lines
  // differently.
  int day = PagingDay(keyword);
  std::string_view rest = line.substr(keyEnd);
  rest = rest.substr(0, CommentStart(rest, day >= 0));
  size_t v = 0;
  while (v < rest.size() && IsBlank(rest[v])) ++v;
  std::string_view value = rest.substr(v);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);

  auto is = [&](std::string_view name) { return EqualsIgnoringCase(keyword, name); };
  if (day >= 0) {
    config->pagingHours[static_cast<size_t>(day)] = ParsePagingHours(value);
  } else if (is("SystemName")) {
    config->systemName = std::string(value.substr(0, kNameLength));
  } else if (is("SysopName")) {
    config->sysopName = std::string(value.substr(0, kNameLength));
  } else if (is("DoorDir")) {
    config->doorDir = DropTrailingSeparator(std::string(value));
  } else if (is("SwappingDir")) {
    config->swappingDir = std::string(value);
  } else if (is("SwappingDisable")) {
    config->swappingDisable = true;
  } else if (is("PageDuration")) {
    config->pageDuration = static_cast<int>(NumberOf(value));
  } else if (is("MaximumDoorTime")) {
    config->maximumDoorTime = static_cast<int>(NumberOf(value));
  } else if (is("LockedBPS")) {
    config->lockedBps = static_cast<uint32_t>(NumberOf(value));
  } else if (is("NoFossil")) {
    config->noFossil = true;
  } else if (is("InactivityTimeout")) {
    config->inactivityTimeout = static_cast<int>(NumberOf(value));
  } else if (is("ChatUserColour")) {
    config->chatUserColour = ParseColourPhrase(value);
  } else if (is("ChatSysopColour")) {
    config->chatSysopColour = ParseColourPhrase(value);
  } else {
    // Leaves before the count, so linesRead covers only keywords that set a field.
    return;  // a keyword of another kit or a later version
  }
  ++config->linesRead;
}

}  // namespace

bool WithinPagingHours(const PagingHours& hours, int minuteOfDay) {
  if (hours.start == hours.end) return false;
  if (hours.start < hours.end) return minuteOfDay >= hours.start && minuteOfDay < hours.end;
  // Past midnight: 22:00 to 06:00 is 1320 to 360, so 1380 and 300 lie inside and 720 does not. The
  // end minute is outside in both cases.
  return minuteOfDay >= hours.start || minuteOfDay < hours.end;
}

uint8_t ParseColourPhrase(std::string_view phrase) {
  static constexpr std::array<std::pair<std::string_view, int>, 10> kWords = {{{"black", 0},
                                                                               {"blue", 1},
                                                                               {"green", 2},
                                                                               {"cyan", 3},
                                                                               {"red", 4},
                                                                               {"magenta", 5},
                                                                               {"yellow", 6},
                                                                               {"brown", 6},
                                                                               {"white", 7},
                                                                               {"grey", 7}}};
  int colours[2] = {7, 0};
  int seen = 0;
  bool bright = false;
  size_t at = 0;
  while (at < phrase.size()) {
    while (at < phrase.size() && IsBlank(phrase[at])) ++at;
    size_t end = at;
    while (end < phrase.size() && !IsBlank(phrase[end])) ++end;
    std::string_view word = phrase.substr(at, end - at);
    at = end;
    if (EqualsIgnoringCase(word, "bright")) {
      // Counts wherever it stands and goes to the foreground only, so "blue on bright red" is
      // bright blue on red, 0x49.
      bright = true;
      continue;
    }
    for (const auto& [name, value] : kWords) {
      if (!EqualsIgnoringCase(word, name)) continue;
      if (seen < 2) colours[seen++] = value;
      break;
    }
  }
  // Without a colour word the phrase gives grey on black, even if it says bright.
  if (seen == 0) return 0x07;
  int foreground = colours[0] + (bright ? 8 : 0);
  // "bright blue on blue" gives 1 + 8 in the low nibble and 1 in the high one, 0x19.
  return static_cast<uint8_t>(foreground | (colours[1] << 4));
}

PagingHours ParsePagingHours(std::string_view value) {
  size_t gap = 0;
  while (gap < value.size() && !IsBlank(value[gap])) ++gap;
  size_t second = gap;
  while (second < value.size() && IsBlank(value[second])) ++second;
  int start = ParseTime(value.substr(0, gap));
  // Takes all the rest of the value, so a third word fails the time, as does a missing second one;
  // either gives {0, 0}.
  int end = ParseTime(value.substr(second));
  if (start < 0 || end < 0) return {0, 0};
  return {start, end};
}

void ParseKeywordFile(std::string_view bytes, KitConfig* config) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    ApplyLine(bytes.substr(at, end - at), config);
    // Steps over one character: in CR LF the LF then ends an empty line, which ApplyLine ignores.
    at = end + 1;
  }
}

int ReadKeywordFile(std::string_view dosPath, KitConfig* config) {
  platform::File file;
  int rc = file.Open(dosPath, {platform::Access::kRead, platform::Share::kDenyNone});
  if (rc != 0) return rc;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    size_t got = 0;
    rc = file.Read(buffer, sizeof buffer, &got);
    if (rc != 0) return rc;
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  // Parsing waits for the whole file, so a failed read leaves *config unchanged.
  ParseKeywordFile(bytes, config);
  return 0;
}

}  // namespace veldc::kit
