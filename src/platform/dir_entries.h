#pragma once

#include <functional>
#include <string>
#include <string_view>

// The platform's own reading of a directory's entries, straight from the host in large
// blocks: the names and what the directory says each one is.

namespace veldc::platform {

enum class EntryType { kRegular, kDirectory, kLink, kOther, kUnknown };

// Calls `visit` for every entry of the host directory except "." and "..", until it
// returns false. False when the directory cannot be opened (errno tells why).
bool ForEachDirectoryEntry(const std::string& hostDir,
                           const std::function<bool(std::string_view name, EntryType type)>& visit);

}  // namespace veldc::platform
