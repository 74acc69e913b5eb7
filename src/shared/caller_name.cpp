/*
 * Cuts raw bytes to the stored form of a name and tests for blank names.
 */
#include "shared/caller_name.h"

namespace veldc::shared {

std::string CallerName(std::string_view raw) {
  // Without a NUL, find gives npos and the whole text stays.
  raw = raw.substr(0, raw.find('\0'));
  return std::string(raw.substr(0, kCallerNameLength));
}

bool IsBlankCallerName(std::string_view name) {
  return name.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace veldc::shared
