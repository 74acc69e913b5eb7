#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The kit's keyword file (VELDCHIT.CFG as the setup writes it): one keyword and its
// value per line, ";" starting a comment.

namespace veldc::kit {

// When the sysop may be paged on one weekday, in minutes after midnight. Start equal
// to end: not at all; an end before the start runs past midnight.
struct PagingHours {
  int start = 0;
  int end = 24 * 60;
};

// True when the minute of the day lies in the paging hours.
bool WithinPagingHours(const PagingHours& hours, int minuteOfDay);

struct KitConfig {
  std::string systemName;   // at most 39 characters
  std::string sysopName;    // at most 39 characters
  std::string doorDir;      // without a trailing separator, except a root
  std::string swappingDir;  // accepted; children are not swapped on this host
  bool swappingDisable = false;
  std::array<PagingHours, 7> pagingHours{};  // Sunday first; all day when not given
  int pageDuration = 10;                     // beeps
  int maximumDoorTime = 0;                   // minutes; 0: no cap
  uint32_t lockedBps = 0;                    // accepted; no serial port to lock here
  bool noFossil = false;                     // accepted; no FOSSIL driver here
  int inactivityTimeout = 300;               // seconds; 0: no limit
  uint8_t chatUserColour = 0x01;             // blue on black
  uint8_t chatSysopColour = 0x02;            // green on black
  int linesRead = 0;                         // keyword lines the kit knew
};

// Applies the keyword lines of a file's bytes to *config.
void ParseKeywordFile(std::string_view bytes, KitConfig* config);

// Reads the keyword file; 0, or the DOS code of the failed open or read.
int ReadKeywordFile(std::string_view dosPath, KitConfig* config);

// "bright blue on blue" and the like: the first colour word is the foreground, the
// next the background, "bright" adds 8 to the foreground, other words are skipped.
uint8_t ParseColourPhrase(std::string_view phrase);

// "08:00 22:00" (":" or ".", "," or ";" between hours and minutes); a value that does
// not read as two times gives no paging.
PagingHours ParsePagingHours(std::string_view value);

}  // namespace veldc::kit
