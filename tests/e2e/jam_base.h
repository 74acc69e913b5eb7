#pragma once

// A JAM base for the end-to-end tests: created in a temporary directory through the
// driver, posted into by vdcimprt runs, read back through the driver or as raw bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "poster/bases/jam_area.h"
#include "poster/bases/jam_snapshot.h"
#include "test_support.h"

namespace veldc::poster {

// A new empty base at the location (path and base name); false when it could not be made.
inline bool CreateJamBase(const std::string& location) {
  auto area = JamArea::Make();
  if (!area) return false;
  area->SetLocation(location);
  return area->Create(0, 0) == 0;
}

inline uint32_t Le32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}

inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// One subfield as stored: identifier, length, data.
inline std::string JamSubfield(uint16_t id, const std::string& data) {
  return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 0, 0} +
         Le32(static_cast<uint32_t>(data.size())) + data;
}

// A message text file as the door writes one: every line ended by CR LF.
inline std::string TextFile(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// The argument vector of a vdcimprt run posting the files into the base.
inline std::vector<std::string> PostInto(const std::string& location,
                                         std::vector<std::string> more = {}) {
  std::vector<std::string> argv = {testing::BinPath("vdcimprt"), "-AJ" + location};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

// The same environment for every run: local time is UTC, so dates have one value.
inline testing::ProcessOptions InDirectory(const std::string& dir) {
  testing::ProcessOptions options;
  options.workingDirectory = dir;
  options.setEnv["TZ"] = "UTC";
  return options;
}

// For a run under strace: the leak checker cannot work in a traced program.
inline testing::ProcessOptions TracedInDirectory(const std::string& dir) {
  testing::ProcessOptions options = InDirectory(dir);
  options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
  return options;
}

}  // namespace veldc::poster
