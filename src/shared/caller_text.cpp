#include "shared/caller_text.h"

namespace veldc::shared {

bool IsControlCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string WithoutControlCharacters(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (!IsControlCharacter(c)) result += c;
  }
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
