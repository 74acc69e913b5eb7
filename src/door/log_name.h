#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The door's log file name for a node.

namespace veldc::door {

// Empty name: "VELDF<node>.LOG". Otherwise the name with every "%" replaced by the
// node number in three digits ("VDC%.LOG" on node 2 is "VDC002.LOG").
std::string LogFileNameFor(std::string_view configured, uint16_t node);

// Why the log cannot be written at `path`: it names a directory, or one of the door's
// own files in `dataFiles` (by name, ignoring case, or as the same file). Empty when
// the path may take the log.
std::string LogPathProblem(std::string_view path, const std::vector<std::string>& dataFiles);

}  // namespace veldc::door
