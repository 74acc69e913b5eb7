#include "poster/date_time.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/clock.h"
#include "poster/text_utils.h"

namespace veldc::poster {
namespace {

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

// Floor division, so that times before 1970 land on the right day.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

uint32_t CurrentDateTime() {
  return platform::DosDateTime(platform::Now());
}

DateTime UnpackDateTime(uint32_t packed) {
  DateTime t;
  uint16_t date = static_cast<uint16_t>(packed >> 16);
  uint16_t time = static_cast<uint16_t>(packed & 0xFFFF);
  t.Year = static_cast<uint16_t>(1980 + (date >> 9));
  t.Month = static_cast<uint16_t>((date >> 5) & 0x0F);
  t.Day = static_cast<uint16_t>(date & 0x1F);
  t.Hour = static_cast<uint16_t>(time >> 11);
  t.Minute = static_cast<uint16_t>((time >> 5) & 0x3F);
  t.Second = static_cast<uint16_t>((time & 0x1F) * 2);
  return t;
}

uint32_t PackDateTime(const DateTime& t) {
  int year = t.Year < 1980 ? 0 : t.Year - 1980;
  uint32_t date =
      (static_cast<uint32_t>(year & 0x7F) << 9) | ((t.Month & 0x0Fu) << 5) | (t.Day & 0x1Fu);
  uint32_t time = ((t.Hour & 0x1Fu) << 11) | ((t.Minute & 0x3Fu) << 5) | ((t.Second / 2u) & 0x1Fu);
  return (date << 16) | time;
}

std::string DateText(uint32_t packed) {
  DateTime t = UnpackDateTime(packed);
  return TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "-" + TwoDigits(t.Year);
}

std::string TimeText(uint32_t packed) {
  DateTime t = UnpackDateTime(packed);
  return TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second);
}

std::string MonthName(int month) {
  static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return "???";
  return kNames[month - 1];
}

DateTime ParseDateAndTime(std::string_view date, std::string_view time) {
  const std::string d = PadLeft(date, '0', 8);
  const std::string t = PadLeft(time, '0', 5);
  auto part = [](const std::string& text, size_t at) {
    return static_cast<uint16_t>(ParseNumber(std::string_view(text).substr(at, 2)));
  };
  DateTime result;
  const uint16_t year = part(d, 6);
  result.Year = static_cast<uint16_t>(year + (year <= 79 ? 2000 : 1900));
  result.Month = part(d, 0);
  result.Day = part(d, 3);
  result.Hour = part(t, 0);
  result.Minute = part(t, 3);
  return result;
}

std::string FormatDateTime(const DateTime& t, std::string_view pattern) {
  std::string result(pattern.substr(0, 15));
  const std::string upper = UpperCase(result);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", t.Hour % 100);
  std::string hour = buf;
  std::snprintf(buf, sizeof buf, "%04d", t.Year % 10000);
  std::string year = upper.find("YYYY") != std::string::npos ? std::string(buf) : TwoDigits(t.Year);
  const std::pair<const char*, std::string> tokens[] = {
      {"DD", TwoDigits(t.Day)},    {"YY", year},
      {"MM", TwoDigits(t.Month)},  {"HH", hour},
      {"SS", TwoDigits(t.Second)}, {"II", TwoDigits(t.Minute)},
      {"NNN", MonthName(t.Month)},
  };
  for (const auto& [token, value] : tokens) {
    size_t at = upper.find(token);
    if (at == std::string::npos) continue;
    size_t n = std::min(value.size(), result.size() - at);
    result.replace(at, n, value, 0, n);
  }
  return result;
}

int32_t DateToDays(const DateTime& t) {
  int64_t year = t.Year;
  int64_t month = t.Month;
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  int64_t days = (153 * month - 457) / 5 + t.Day + 1721119 + ((year / 100) * 146097) / 4 +
                 ((year % 100) * 1461) / 4;
  return static_cast<int32_t>(days);
}

void DaysToDate(int32_t days, uint16_t* year, uint16_t* month, uint16_t* day) {
  int64_t j = int64_t{days} - 1721119;
  int64_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  d = (d + 4) / 4;
  int64_t m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  *year = static_cast<uint16_t>(y);
  *month = static_cast<uint16_t>(m);
  *day = static_cast<uint16_t>(d);
}

int32_t DateTimeToUnix(const DateTime& t) {
  int64_t s = (int64_t{DateToDays(t)} - 2440588) * 86400 + int64_t{t.Hour} * 3600 +
              int64_t{t.Minute} * 60 + t.Second;
  return static_cast<int32_t>(s);
}

DateTime UnixToDateTime(int64_t seconds) {
  DateTime t;
  int64_t days = FloorDiv(seconds, 86400);
  int64_t rest = seconds - days * 86400;
  DaysToDate(static_cast<int32_t>(days + 2440588), &t.Year, &t.Month, &t.Day);
  t.Hour = static_cast<uint16_t>(rest / 3600);
  t.Minute = static_cast<uint16_t>(rest / 60 % 60);
  t.Second = static_cast<uint16_t>(rest % 60);
  return t;
}

int32_t PackedToUnix(uint32_t packed) {
  return DateTimeToUnix(UnpackDateTime(packed));
}

}  // namespace veldc::poster
