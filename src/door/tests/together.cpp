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
  std::vector<int> statuses(static_cast<size_t>(processes), -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < processes; ++i) {
    threads.emplace_back([&, i] {
      statuses[static_cast<size_t>(i)] = veldc::testing::RunInChild([&] {
        std::ofstream(fs::path(dir) / ("ready." + std::to_string(i)));
        for (int waited = 0; !fs::exists(go); ++waited) {
          if (waited > 30000) return 99;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return body(i);
      });
    });
  }
  for (bool all = false; !all;) {
    all = true;
    for (int i = 0; i < processes; ++i)
      all = all && fs::exists(fs::path(dir) / ("ready." + std::to_string(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::ofstream{go};
  for (std::thread& t : threads) t.join();
  return statuses;
}

}  // namespace veldc::door::testing
