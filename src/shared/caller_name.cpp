/*
 * Cuts a raw name at its NUL, then at the slot length, then drops control characters, and matches
 * stored names through the same steps.
 */
#include "shared/caller_name.h"

#include "shared/caller_text.h"

namespace veldc::shared {

std::string CallerName(std::string_view raw) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  raw = raw.substr(0, raw.find('\0'));
  return WithoutControlCharacters(raw.substr(0, kCallerNameLength));
}

bool IsStoredFormOf(std::string_view storedName, std::string_view callerName) {
  return storedName == callerName || CallerName(storedName) == callerName;
}

bool IsBlankCallerName(std::string_view name) {
  return name.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace veldc::shared
