#pragma once

#include <string_view>

#include "platform/file.h"

// Whether a name still leads to a file that is open. Another process can delete a file
// (and another create a new one under its name) between this program's open and its
// sharing check; a program that must not write into a deleted file asks this after
// the open succeeded.

namespace veldc::platform {

// True when `dosPath` names the very file `file` has open; false when the name is gone,
// names another file (one created after the open file was deleted) or `file` is closed.
bool NamesOpenFile(const File& file, std::string_view dosPath);

// True when both names lead to one existing file (through links or other spellings).
bool NameSameFile(std::string_view dosPathA, std::string_view dosPathB);

}  // namespace veldc::platform
