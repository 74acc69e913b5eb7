/*
 * Gives each test its own Squish base and two ways to look at it: through a SquishArea, and
 * straight from the files. Created and Opened hand back an area already opened, and Post takes one
 * message through it up to Save. The byte helpers and Messages go by the location alone, so they
 * check what reached the disk and not what an area holds in memory. The setters rewrite a whole
 * file, which lets a test alter a base between driver calls.
 */
#pragma once

// A Squish base in a temporary directory, made and opened through the driver, and
// the raw bytes of its files for checking what was written.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "poster/bases/squish_area.h"
#include "poster/bases/squish_snapshot.h"
#include "test_support.h"

namespace veldc::poster {

class SquishFixture : public ::testing::Test {
 protected:
  std::string Location() const { return dir / "area"; }

  std::unique_ptr<SquishArea> Area() {
    auto area = SquishArea::Make();
    area->SetLocation(Location());
    return area;
  }

  // A new base with the limits, opened; the test fails when that does not work.
  std::unique_ptr<SquishArea> Created(uint32_t maxMessages = 0, uint32_t keep = 0) {
    auto area = Area();
    // The cast keeps the low 16 bits, so 65536 would arrive as 0.
    EXPECT_EQ(area->Create(static_cast<uint16_t>(maxMessages), 0), 0);
    // Create takes no kept count, so it is patched into the stored header before Open.
    if (keep != 0) SetU32("sqd", squish::kBhKeepMsgs, keep);
    EXPECT_EQ(area->Open(), 0);
    return area;
  }

  std::unique_ptr<SquishArea> Opened() {
    auto area = Area();
    EXPECT_EQ(area->Open(), 0);
    return area;
  }

  // Composes a message the way the poster does and saves it; the Save result.
  static uint16_t Post(SquishArea& area, const std::string& to,
                       const std::vector<std::string>& lines = {"text"}) {
    area.BeginMessage();
    for (const std::string& line : lines) area.WriteLine(line);
    area.SetFrom("Sysop");
    area.SetTo(to);
    area.SetSubject("Subject");
    area.SetPrivate(true);
    area.SetDate("06-15-95");
    area.SetTime("14:30:00");
    area.SetLocal(true);
    area.SetEcho(true);
    area.SetOrigAddress({});
    area.SetDestAddress({});
    return area.Save();
  }

  std::string Bytes(const std::string& ext) const {
    return testing::ReadFile(Location() + "." + ext);
  }
  static uint32_t U32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    // Little-endian, built from the top byte down: 2C 01 00 00 gives 300. The cast stops a byte of
    // 0x80 or more from being sign-extended where char is signed.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return v;
  }
  static uint16_t U16(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
  }
  void SetU32(const std::string& ext, size_t offset, uint32_t value) {
    std::string bytes = Bytes(ext);
    // Bytes are replaced in place and the string is not grown, so the file must already reach
    // offset + 4.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
    testing::WriteFile(Location() + "." + ext, bytes);
  }
  void SetU16(const std::string& ext, size_t offset, uint16_t value) {
    std::string bytes = Bytes(ext);
    bytes[offset] = static_cast<char>(value);
    bytes[offset + 1] = static_cast<char>(value >> 8);
    testing::WriteFile(Location() + "." + ext, bytes);
  }

  std::vector<SquishMessage> Messages() const {
    std::vector<SquishMessage> messages;
    EXPECT_TRUE(ReadSquishBase(Location(), &messages));
    return messages;
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    for (const SquishMessage& m : Messages()) numbers.push_back(m.number);
    return numbers;
  }

  testing::TempDir dir;
};

}  // namespace veldc::poster
