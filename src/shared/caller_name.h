#pragma once

#include <string>
#include <string_view>

// The one form of a caller's name that is read from a drop file, searched for in the
// account file and stored there: the bytes before the first NUL, at most as many as
// the account record's name slot holds, without control characters (a CR in a name
// would start a new line of a message header, a log or a refund request). Any other
// form would be stored differently from how it is searched for, and the caller's
// credit would never be found again.

namespace veldc::shared {

constexpr size_t kCallerNameLength = 35;

// The name is cut to the slot before its control characters are left out, so that a
// record stored with control characters in it (before they were left out) still
// gives this form of the same caller's name.
std::string CallerName(std::string_view raw);

// True when a record's stored name is the caller's name in its one form; a name
// stored with control characters still leads to its caller.
bool IsStoredFormOf(std::string_view storedName, std::string_view callerName);

// True when the name has no character but blanks (or none at all): such a caller
// cannot have an account of their own.
bool IsBlankCallerName(std::string_view name);

}  // namespace veldc::shared
