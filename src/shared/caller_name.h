#pragma once

#include <string>
#include <string_view>

// The one form of a caller's name that is read from a drop file, searched for in the
// account file and stored there: the bytes before the first NUL, at most as many as
// the account record's name slot holds. Any other form would be stored differently
// from how it is searched for, and the caller's credit would never be found again.

namespace veldc::shared {

constexpr size_t kCallerNameLength = 35;

std::string CallerName(std::string_view raw);

// True when the name has no character but blanks (or none at all): such a caller
// cannot have an account of their own.
bool IsBlankCallerName(std::string_view name);

}  // namespace veldc::shared
