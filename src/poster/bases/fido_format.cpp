/*
 * Translates between the texts a *.MSG area uses and plain numbers: file names to message numbers
 * and back, and dates to and from the header's wording. The two name tests cannot both accept one
 * name, since a message name needs a dot and a composer's temporary name allows none.
 */
#include "poster/bases/fido_format.h"

#include <cstdio>
#include <vector>

#include "poster/date_time.h"
#include "poster/text_utils.h"

namespace veldc::poster::fido {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The words are views into the argument and last only as long as it does. A run of spaces
// separates once, so the two spaces ending a date slot make no empty word before the time.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

int MonthOf(std::string_view name) {
  for (int m = 1; m <= 12; ++m)
    if (UpperCase(name) == UpperCase(MonthName(m))) return m;
  return 0;
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

}  // namespace

std::string MessageFileName(int32_t number) {
  return NumberText(number) + ".msg";
}

// Leading zeros and the case of the extension do not matter: "7.msg" and "007.MSG" both give 7. On
// false, *number is left as it was.
bool MessageNumberOf(std::string_view fileName, int32_t* number) {
  size_t dot = fileName.find('.');
  if (dot == std::string_view::npos || UpperCase(fileName.substr(dot)) != ".MSG") return false;
  std::string_view digits = fileName.substr(0, dot);
  // More digits than a 32-bit number holds is no message number either.
  if (!AllDigits(digits) || digits.size() > 9) return false;
  *number = ParseNumber(digits);
  return true;
}

bool IsComposerFileName(std::string_view fileName) {
  if (fileName.size() != 8) return false;
  for (char c : fileName)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string DateSlotText(std::string_view date) {
  // The pieces are cut at fixed positions, so a short date is first padded to eight characters.
  std::string d = PadLeft(date, '0', 8);
  return d.substr(3, 2) + " " + MonthName(ParseNumber(d.substr(0, 2))) + " " + d.substr(6, 2) +
         "  ";
}

bool ParseDateText(std::string_view text, std::string* date, std::string* time) {
  std::vector<std::string_view> w = Words(text);
  // The other common form starts with the day of the week.
  if (w.size() >= 5 && !AllDigits(w[0]) && AllDigits(w[1])) w.erase(w.begin());
  // Expected now are day, month name, year and clock: "06 Sep 89  19:07:00" gives "09-06-89" and
  // "19:07", the seconds dropped. Both results are written only after every check has passed.
  if (w.size() < 4 || !AllDigits(w[0]) || !AllDigits(w[2]) || w[2].size() > 2) return false;
  int day = ParseNumber(w[0]);
  int month = MonthOf(w[1]);
  std::string_view clock = w[3];
  if (day < 1 || day > 31 || month == 0 || clock.size() < 5 || clock[2] != ':' ||
      !AllDigits(clock.substr(0, 2)) || !AllDigits(clock.substr(3, 2)))
    return false;
  *date = TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(ParseNumber(w[2]));
  *time = std::string(clock.substr(0, 5));
  return true;
}

}  // namespace veldc::poster::fido
