#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Lays one input out as the files of a message base in the scratch directory: the
// input's first part steers the walk, each further part is one file's bytes in the
// order named. An empty part whose bit is set in the steering bytes' seventh byte is
// left out, so that inputs can also lack a file.

namespace veldc::fuzz {

// Returns the steering part.
std::string_view WriteBaseFiles(const uint8_t* data, size_t size,
                                const std::vector<std::string>& names);

}  // namespace veldc::fuzz
