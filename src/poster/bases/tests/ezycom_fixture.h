#pragma once

// An Ezycom base in a temporary directory with the subdirectories of its first
// areas, opened through the driver, and the raw bytes of its files for checking
// what was written.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "poster/bases/ezycom_area.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {

class EzycomFixture : public ::testing::Test {
 protected:
  EzycomFixture() : noCommit_(NoCommit()) {
    for (const char* sub : {"AREA1", "AREA2"}) std::filesystem::create_directory(dir / sub);
  }

  // Location text of an area of this directory's base.
  std::string Location(int area) const {
    char num[8];
    std::snprintf(num, sizeof num, "%04d", area);
    return std::string(num) + dir.str() + "/";
  }

  std::unique_ptr<EzycomArea> Area(int area = 7) {
    auto a = EzycomArea::Make();
    a->SetLocation(Location(area));
    return a;
  }

  // An opened area; the test fails when it does not open.
  std::unique_ptr<EzycomArea> Opened(int area = 7) {
    auto a = Area(area);
    uint16_t rc = a->Open();
    EXPECT_EQ(rc, 0) << "opening area " << area;
    return rc == 0 ? std::move(a) : nullptr;
  }

  // Composes a message the way the poster does and saves it; the Save result.
  static uint16_t Post(EzycomArea& area, const std::string& to,
                       const std::vector<std::string>& lines, const std::string& date = "06-01-95",
                       bool received = false) {
    area.BeginMessage();
    for (const std::string& line : lines) area.WriteLine(line);
    area.SetFrom("Pieter Smit");
    area.SetTo(to);
    area.SetSubject("Subject");
    area.SetPrivate(true);
    area.SetDate(date);
    area.SetTime("12:34");
    area.SetLocal(true);
    area.SetReceived(received);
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
  static uint32_t U32(const std::string& bytes, size_t offset) {
    return U16(bytes, offset) | (static_cast<uint32_t>(U16(bytes, offset + 2)) << 16);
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
