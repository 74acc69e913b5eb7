/*
 * Holds forked children at a common start by means of files in dir. Each child writes its ready
 * file and polls for go.signal, which the parent creates once the ready files are there; the
 * statuses are then collected in child order. A go.signal left from an earlier run would let
 * children start early.
 */
#include "together.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support.h"

namespace veldc::door::testing {
namespace fs = std::filesystem;

std::vector<int> RunTogether(const std::string& dir, int processes,
                             const std::function<int(int)>& body) {
  const fs::path go = fs::path(dir) / "go.signal";
  // Every child is forked from this thread, before anything else runs here.
  std::vector<int> pids;
  for (int i = 0; i < processes; ++i) {
    pids.push_back(veldc::testing::StartInChild([&, i] {
      std::ofstream(fs::path(dir) / ("ready." + std::to_string(i)));
      for (int waited = 0; !fs::exists(go); ++waited) {
        if (waited > 30000) return 99;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return body(i);
    }));
  }
  for (bool all = false; !all;) {
    all = true;
    // A child that could not be started never writes its ready file, so it must not be waited for.
    for (int i = 0; i < processes; ++i)
      all = all && (pids[static_cast<size_t>(i)] < 0 ||
                    fs::exists(fs::path(dir) / ("ready." + std::to_string(i))));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::ofstream{go};
  std::vector<int> statuses;
  for (int pid : pids) statuses.push_back(veldc::testing::WaitForChild(pid));
  return statuses;
}

}  // namespace veldc::door::testing
