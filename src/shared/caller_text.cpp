/*
 * Finds control characters with one shared test, then drops or overwrites them in a copy of the
 * text.
 */
#include "shared/caller_text.h"

#include <algorithm>

namespace veldc::shared {

bool IsControlCharacter(char c) {
  // Where char is signed, a code page 437 letter would be negative and so count as below 0x20.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string WithoutControlCharacters(std::string_view text) {
  std::string result(text);
  result.erase(
      std::remove_if(result.begin(), result.end(), [](char c) { return IsControlCharacter(c); }),
      result.end());
  return result;
}

std::string ControlCharactersShownAs(std::string_view text, char shown, std::string_view kept) {
  std::string result(text);
  for (char& c : result) {
    if (IsControlCharacter(c) && kept.find(c) == std::string_view::npos) c = shown;
  }
  return result;
}

}  // namespace veldc::shared
