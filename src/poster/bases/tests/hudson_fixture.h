#pragma once

// A Hudson base in a temporary directory, opened through the driver, and the raw
// bytes of its files for checking what was written.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "poster/bases/hudson_area.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {

class HudsonFixture : public ::testing::Test {
 protected:
  HudsonFixture() : noCommit_(NoCommit()) {}

  // Location text of a board of this directory's base.
  std::string Location(int board) const {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", board);
    return std::string(num) + dir.str() + "/";
  }

  std::unique_ptr<HudsonArea> Area(int board = 1) {
    auto area = HudsonArea::Make();
    area->SetLocation(Location(board));
    return area;
  }

  // An opened area; the test fails when it does not open.
  std::unique_ptr<HudsonArea> Opened(int board = 1) {
    auto area = Area(board);
    uint16_t rc = area->Open();
    EXPECT_EQ(rc, 0) << "opening board " << board;
    return rc == 0 ? std::move(area) : nullptr;
  }

  // Composes a message the way the poster does and saves it; the Save result.
  static uint16_t Post(HudsonArea& area, const std::string& to,
                       const std::vector<std::string>& lines,
                       const std::string& subject = "Subject") {
    area.BeginMessage();
    for (const std::string& line : lines) area.WriteLine(line);
    area.SetFrom("Sysop");
    area.SetTo(to);
    area.SetSubject(subject);
    area.SetPrivate(true);
    area.SetDate("06-01-95");
    area.SetTime("12:34:56");
    area.SetLocal(true);
    area.SetEcho(true);
    area.SetOrigAddress({});
    area.SetDestAddress({});
    return area.Save();
  }

  std::string Bytes(const std::string& name) const { return testing::ReadFile(dir / name); }
  static uint16_t U16(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
  }
  static std::string Str(const std::string& bytes, size_t offset) {
    return bytes.substr(offset + 1, static_cast<uint8_t>(bytes[offset]));
  }

  testing::TempDir dir;

 private:
  // Committing to disk proves nothing here and costs time.
  static PosterSettings NoCommit() {
    PosterSettings s;
    s.commitAfterSave = false;
    return s;
  }
  ScopedPosterSettings noCommit_;
};

}  // namespace veldc::poster
