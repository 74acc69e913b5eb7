#pragma once

// A JAM base in a temporary directory, created and opened through the driver, and the
// raw bytes of its files for checking what was written.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "poster/bases/jam_area.h"
#include "test_support.h"

namespace veldc::poster {

class JamFixture : public ::testing::Test {
 protected:
  std::string Location() const { return dir / "area"; }

  std::unique_ptr<JamArea> Area() {
    auto area = JamArea::Make();
    area->SetLocation(Location());
    return area;
  }

  // A new base, opened; the test fails when either step does.
  std::unique_ptr<JamArea> Created() {
    auto area = Area();
    EXPECT_EQ(area->Create(0, 0), 0);
    uint16_t rc = area->Open();
    EXPECT_EQ(rc, 0);
    return rc == 0 ? std::move(area) : nullptr;
  }

  // Composes a message the way the poster does and saves it; the Save result.
  static uint16_t Post(JamArea& area, const std::string& to, const std::vector<std::string>& lines,
                       const std::string& subject = "Subject") {
    area.BeginMessage();
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '\x01') {
        area.WriteKludge(line);
      } else {
        area.WriteLine(line);
      }
    }
    area.SetFrom("Sysop");
    area.SetTo(to);
    area.SetSubject(subject);
    area.SetPrivate(true);
    area.SetDate("06-15-95");
    area.SetTime("14:30:00");
    area.SetLocal(true);
    area.SetEcho(true);
    area.SetOrigAddress({});
    area.SetDestAddress({});
    return area.Save();
  }

  std::string Bytes(const std::string& ext) const { return testing::ReadFile(Location() + ext); }
  static uint32_t U32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return v;
  }
  static std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  }
  // One subfield as stored: identifier, length, data.
  static std::string Subfield(uint16_t id, const std::string& data) {
    return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 0, 0} +
           Le32(static_cast<uint32_t>(data.size())) + data;
  }
  // The subfields of the header at an offset of the .JHR bytes.
  static std::string SubfieldsAt(const std::string& jhr, size_t offset) {
    return jhr.substr(offset + 76, U32(jhr, offset + 8));
  }

  // Whether another open could take the writers' lock right now.
  bool LockIsFree(std::string location = {}) const {
    if (location.empty()) location = Location();
    platform::File other;
    if (other.Open(location + ".jhr", platform::OpenModeFromDos(0x42)) != 0) return false;
    return other.LockRegion(0, 1) == 0;
  }

  testing::TempDir dir;
};

}  // namespace veldc::poster
