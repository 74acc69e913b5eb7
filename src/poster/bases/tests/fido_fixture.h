#pragma once

// A *.MSG directory in a temporary directory, written and read through the driver,
// and the raw bytes of its files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "poster/bases/fido_area.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {

class FidoFixture : public ::testing::Test {
 protected:
  FidoFixture() : noCommit_(NoCommit()) {}

  std::unique_ptr<FidoArea> Area() const {
    auto area = FidoArea::Make();
    area->SetLocation(dir.str());
    return area;
  }

  // Composes a message the way the poster does and saves it; the Save result.
  static uint16_t Post(FidoArea& area, const std::vector<std::string>& lines,
                       const FidoAddress& orig = {}, const FidoAddress& dest = {},
                       const std::string& to = "All") {
    area.BeginMessage();
    for (const std::string& line : lines) area.WriteLine(line);
    area.SetFrom("Sysop");
    area.SetTo(to);
    area.SetSubject("Your Access Level");
    area.SetPrivate(true);
    area.SetDate("06-15-95");
    area.SetTime("14:30:00");
    area.SetLocal(true);
    area.SetEcho(true);
    area.SetOrigAddress(orig);
    area.SetDestAddress(dest);
    return area.Save();
  }

  // The names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Bytes(const std::string& name) const { return testing::ReadFile(dir / name); }
  void Put(const std::string& name, const std::string& bytes) const {
    testing::WriteFile(dir / name, bytes);
  }
  static uint16_t U16(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
  }
  // The stamp at an offset read the way readers of this header do: date word, then time.
  static uint32_t StampAt(const std::string& bytes, size_t offset) {
    return (uint32_t{U16(bytes, offset)} << 16) | U16(bytes, offset + 2);
  }
  // The text of a message file: everything after the header.
  static std::string Text(const std::string& bytes) { return bytes.substr(fido::kHeaderSize); }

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
