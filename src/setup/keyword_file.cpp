/*
 * Turns the setup record into lines of keyword and value, then puts them on disk by way of a
 * second file that replaces the old one. Building the text touches no file, so it can be used on
 * its own. Empty or non-positive settings are left out or replaced by a fallback line, depending
 * on the keyword.
 */
#include "setup/keyword_file.h"

#include <cstdio>

#include "platform/file.h"
#include "platform/path.h"

namespace veldc::setup {
namespace {

constexpr const char* kForeground[16] = {
    "black",      "blue",           "green",         "cyan",        "red",          "magenta",
    "brown",      "grey",           "bright black",  "bright blue", "bright green", "bright cyan",
    "bright red", "bright magenta", "bright yellow", "bright white"};

constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// A colour number outside the table (a damaged record) names the colour the screen
// would show for it.
std::string ColourPhrase(int16_t fore, int16_t back) {
  // The masks keep the indexes inside the tables: foreground 18 becomes 2, green, and background 9
  // becomes 1, blue.
  return std::string(kForeground[fore & 15]) + " on " + kForeground[back & 7];
}

std::string Number(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

}  // namespace

// Each entry after the system name brings its line break in front of it, which is why none follows
// the last line.
std::string KeywordFileText(const shared::SetupRecord& r) {
  const std::string nl = "\r\n";
  std::string out;
  if (!r.SystemName.empty()) out += "SystemName  " + r.SystemName;
  if (!r.SysopName.empty()) out += nl + "SysopName  " + r.SysopName;
  if (!r.DoorDir.empty()) out += nl + "DoorDir " + r.DoorDir;
  if (!r.SwapDir.empty())
    out += nl + "SwappingDir " + r.SwapDir;
  else
    out += nl + "SwappingDisable  ";
  // The day name is part of the keyword itself, as in SundayPagingHours, followed by the start and
  // end of that day's hours.
  for (size_t day = 0; day < 7; ++day)
    out += nl + kDays[day] + "PagingHours  " + " " + r.PagingStart[day] + " " + r.PagingEnd[day];
  out += nl + "PageDuration " + Number(r.PageDuration) + " ";
  if (r.MaximumDoorTime > 0) out += nl + "MaximumDoorTime " + Number(r.MaximumDoorTime);
  if (!r.LockedBps.empty()) out += nl + "LockedBPS  " + r.LockedBps;
  if ((r.OptionBits & shared::kOptionNoFossil) != 0) out += nl + "NoFossil";
  // A timeout of 0 or less is written as 300, so this keyword is present in every file.
  out += nl + "InactivityTimeout " +
         (r.InactivityTimeout > 0 ? Number(r.InactivityTimeout) : std::string("300"));
  out += nl + "ChatUserColour  " + ColourPhrase(r.ChatUserFore, r.ChatUserBack);
  out += nl + "ChatSysopColour  " + ColourPhrase(r.ChatSysopFore, r.ChatSysopBack);
  return out;
}

platform::Replacement WriteKeywordFile(std::string_view path, const shared::SetupRecord& record) {
  const std::string text = KeywordFileText(record);
  // A fixed name beside the file: what a kill leaves there is overwritten next time.
  const std::string fresh = platform::DirectoryPart(path) + "VELDCHIT.NEW";
  platform::Replacement result;
  platform::File file;
  result.error = file.Open(
      fresh, {platform::Access::kWrite, platform::Share::kDenyAll, platform::Create::kTruncate});
  // Nothing has been written yet, so there is nothing to remove.
  if (result.error != 0) return result;
  int rc = file.Write(text.data(), text.size());
  // Commit comes before the replacement, so the name never passes to contents that have not
  // reached the disk.
  if (rc == 0) rc = file.Commit();
  int closed = file.Close();
  if (rc == 0) rc = closed;
  if (rc == 0)
    result = platform::ReplaceFile(fresh, path);
  else
    result.error = rc;
  // Decided by replaced and not by error: after a completed replacement with an error, the new
  // file already has its final name.
  if (!result.replaced) platform::RemoveFile(fresh);
  return result;
}

}  // namespace veldc::setup
