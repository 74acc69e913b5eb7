/*
 * Converts between DOS packed stamps, DateTime fields, day numbers, Unix seconds and short texts.
 * DateTime is the hub: a packed stamp is unpacked into it before it becomes text or seconds, and
 * both Unix conversions go through the day numbers of DateToDays and DaysToDate. Nothing here
 * checks that a date exists, so a month or day of 0 survives unpacking and packing. No state is
 * kept between calls.
 */
#include "poster/date_time.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/clock.h"
#include "poster/text_utils.h"

namespace veldc::poster {
namespace {

// The fields are never negative: digits are written directly, which a list of many
// thousand headers notices.
std::string TwoDigits(int n) {
  // Lets a four-digit year be passed as it is: 1995 gives "95" and 2003 gives "03".
  n %= 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Floor division, so that times before 1970 land on the right day.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates toward zero, so a remainder with operands of opposite sign takes one
  // more off: -1 / 86400 is 0, but the result here is -1.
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
  // Seven bits count the years from 1980, so a stamp reaches from 1980 to 2107.
  t.Year = static_cast<uint16_t>(1980 + (date >> 9));
  t.Month = static_cast<uint16_t>((date >> 5) & 0x0F);
  t.Day = static_cast<uint16_t>(date & 0x1F);
  t.Hour = static_cast<uint16_t>(time >> 11);
  t.Minute = static_cast<uint16_t>((time >> 5) & 0x3F);
  // The low five bits count pairs of seconds: 29 stands for 58. An odd second therefore comes back
  // one lower after packing and unpacking.
  t.Second = static_cast<uint16_t>((time & 0x1F) * 2);
  return t;
}

uint32_t PackDateTime(const DateTime& t) {
  // Years before 1980 have no packed form and become 1980, while the month and day are kept.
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
  // Padding gives the parts fixed places (0, 3 and 6 in the date, 0 and 3 in the time) and keeps
  // the substr calls within the text. The separators themselves are not looked at.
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
  // On the stack: a list formats two stamps for every one of many thousand headers.
  char result[15];
  const size_t size = std::min(pattern.size(), sizeof result);
  std::memcpy(result, pattern.data(), size);
  // The first place of every token, found in one pass over the pattern (any case).
  enum Token { kDay, kYear, kMonth, kHour, kSecond, kMinute, kMonthName, kTokens };
  size_t first[kTokens];
  std::fill(std::begin(first), std::end(first), std::string_view::npos);
  bool fullYear = false;
  char upperBytes[sizeof result + 3] = {};  // NULs behind the pattern end every token
  for (size_t i = 0; i < size; ++i) {
    const char c = result[i];
    upperBytes[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const auto upper = [&upperBytes](size_t i) { return upperBytes[i]; };
  const auto note = [&](Token token, size_t at) {
    if (first[token] == std::string_view::npos) first[token] = at;
  };
  for (size_t i = 0; i + 1 < size; ++i) {
    const char c = upper(i);
    // A token begins at two equal letters. In "YYYY" the pairs at the second and third letter
    // match too, but note keeps the first place.
    if (c != upper(i + 1)) continue;
    switch (c) {
      case 'D':
        note(kDay, i);
        break;
      case 'Y':
        note(kYear, i);
        if (upper(i + 2) == 'Y' && upper(i + 3) == 'Y') fullYear = true;
        break;
      case 'M':
        note(kMonth, i);
        break;
      case 'H':
        note(kHour, i);
        break;
      case 'S':
        note(kSecond, i);
        break;
      case 'I':
        note(kMinute, i);
        break;
      case 'N':
        // Two N alone are no token and stay in the text.
        if (upper(i + 2) == 'N') note(kMonthName, i);
        break;
      default:
        break;
    }
  }
  // Each token's first place in the pattern takes its value, cut at the pattern's end.
  for (int k = kDay; k < kTokens; ++k) {
    // Values are written only after the whole pattern has been scanned, so letters of a month name
    // put into the result cannot be taken for another token.
    const size_t at = first[k];
    if (at == std::string_view::npos) continue;
    char value[4];
    size_t length = 2;
    const auto two = [&value](size_t to, int n) {
      value[to] = static_cast<char>('0' + n % 100 / 10);
      value[to + 1] = static_cast<char>('0' + n % 10);
    };
    switch (k) {
      case kDay:
        two(0, t.Day);
        break;
      case kYear:
        if (fullYear) {
          two(0, t.Year / 100);
          two(2, t.Year);
          length = 4;
        } else {
          two(0, t.Year);
        }
        break;
      case kMonth:
        two(0, t.Month);
        break;
      case kHour:
        two(0, t.Hour);
        // The hour is padded with a blank instead of a zero: 9 becomes " 9" and midnight " 0".
        if (value[0] == '0') value[0] = ' ';
        break;
      case kSecond:
        two(0, t.Second);
        break;
      case kMinute:
        two(0, t.Minute);
        break;
      default:
        std::memcpy(value, MonthName(t.Month).data(), 3);
        length = 3;
        break;
    }
    std::memcpy(result + at, value, std::min(length, size - at));
  }
  return std::string(result, size);
}

int32_t DateToDays(const DateTime& t) {
  int64_t year = t.Year;
  int64_t month = t.Month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  // The terms are the days before the month, the day, a fixed offset, the days of whole centuries
  // and those of the years within the century. For 1970-01-01 (year 1969, month 13) they are 306 +
  // 1 + 1721119 + 693960 + 25202 = 2440588.
  int64_t days = (153 * month - 457) / 5 + t.Day + 1721119 + ((year / 100) * 146097) / 4 +
                 ((year % 100) * 1461) / 4;
  return static_cast<int32_t>(days);
}

void DaysToDate(int32_t days, uint16_t* year, uint16_t* month, uint16_t* day) {
  // Undoes DateToDays step by step: the century first, then the year within it, then the day of a
  // year that starts in March, then month and day. For 2440588 that gives century 19, year 69, day
  // 307, month index 10 and day 1.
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
  // Month index 0 is March, so 0 to 9 are March to December, and 10 and 11 are January and
  // February of the next calendar year. The index 10 of 1969 becomes January 1970.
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
  // The product is formed in 64 bits; the result fits the 32-bit return value up to 2038-01-19
  // 03:14:07.
  int64_t s = (int64_t{DateToDays(t)} - 2440588) * 86400 + int64_t{t.Hour} * 3600 +
              int64_t{t.Minute} * 60 + t.Second;
  return static_cast<int32_t>(s);
}

DateTime UnixToDateTime(int64_t seconds) {
  DateTime t;
  // Rounding down keeps rest between 0 and 86399 for negative input too: -1 is day -1 with rest
  // 86399, which is 1969-12-31 23:59:59.
  int64_t days = FloorDiv(seconds, 86400);
  int64_t rest = seconds - days * 86400;
  DaysToDate(static_cast<int32_t>(days + 2440588), &t.Year, &t.Month, &t.Day);
  t.Hour = static_cast<uint16_t>(rest / 3600);
  t.Minute = static_cast<uint16_t>(rest / 60 % 60);
  t.Second = static_cast<uint16_t>(rest % 60);
  return t;
}

int32_t PackedToUnix(uint32_t packed) {
  // A stamp of 0 unpacks to month 0 and day 0 of 1980, which DateToDays counts as 30 November
  // 1979.
  return DateTimeToUnix(UnpackDateTime(packed));
}

}  // namespace veldc::poster
