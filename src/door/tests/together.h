#pragma once

// Runs the same body in several real processes that start their work at the same
// moment, as doors on several nodes would.

#include <functional>
#include <string>
#include <vector>

namespace veldc::door::testing {

// body(i) runs in child process i once all children are ready; returns their exit
// statuses. `dir` holds the start signal files.
std::vector<int> RunTogether(const std::string& dir, int processes,
                             const std::function<int(int)>& body);

}  // namespace veldc::door::testing
