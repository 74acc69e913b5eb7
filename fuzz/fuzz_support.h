#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Helpers for the fuzz targets: a scratch directory that lives as long as the fuzzing
// process, and ways to cut one input into the several files a parser reads.

namespace veldc::fuzz {

// The process's scratch directory (created on first use, removed at exit), with a
// trailing '/'.
const std::string& ScratchDir();

// Writes bytes to ScratchDir() + name, replacing what was there; returns the path.
std::string WriteScratch(std::string_view name, std::string_view bytes);

// Removes every file in the scratch directory, so that no input sees the last one's files.
void ClearScratch();

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at each occurrence of the separator "\n--8<--\n" into at most
// `parts` pieces (missing pieces are empty), so that one input can carry several files.
std::vector<std::string_view> SplitParts(std::string_view input, size_t parts);

}  // namespace veldc::fuzz
