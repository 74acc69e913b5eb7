#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The door's log file name for a node.

namespace veldc::door {

// Empty name: "VELDF<node>.LOG". Otherwise the name with every "%" replaced by the
// node number in three digits ("VDC%.LOG" on node 2 is "VDC002.LOG").
std::string LogFileNameFor(std::string_view configured, uint16_t node);

}  // namespace veldc::door
