/*
 * Turns one fuzz input into files in the scratch directory, which is cleared first so that nothing
 * from an earlier input remains, and hands the steering part back to the caller.
 */
#include "base_files.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_support.h"

namespace veldc::fuzz {

std::string_view WriteBaseFiles(const uint8_t* data, size_t size,
                                const std::vector<std::string>& names) {
  ClearScratch();
  std::vector<std::string_view> parts = SplitParts(AsText(data, size), names.size() + 1);
  std::string_view steering = parts[0];
  uint8_t absent = steering.size() > 6 ? static_cast<uint8_t>(steering[6]) : 0;
  size_t i = 0;
  for (const std::string& name : names) {
    std::string_view bytes = parts[i + 1];
    // The mask is one byte, so just the first eight files can be left out: 0x05 drops the first
    // and third if their parts are empty. A part with bytes is written whatever its bit says.
    bool leftOut = bytes.empty() && i < 8 && (absent & (1u << i)) != 0;
    if (!leftOut) {
      std::filesystem::path path = ScratchDir() + name;
      std::error_code ec;
      std::filesystem::create_directories(path.parent_path(), ec);
      WriteScratch(name, bytes);
    }
    ++i;
  }
  return steering;
}

}  // namespace veldc::fuzz
