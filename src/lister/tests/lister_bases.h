#pragma once

// Bases of every kind for the lister's tests, filled through the drivers as the poster
// fills them, and the means to see that a run of vdcread left them exactly as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "poster/front/area_factory.h"
#include "shared/record_bytes.h"
#include "test_support.h"

namespace veldc::lister::testbases {

namespace fs = std::filesystem;

struct Kind {
  const char* name;
  // The area text (letter and location) of the base in the directory.
  std::string (*areaText)(const std::string& dir);
  // What must be there before the first post; false when it could not be made.
  bool (*prepare)(const std::string& dir, const std::string& areaText);
};

inline void PrintTo(const Kind& kind, std::ostream* os) {
  *os << kind.name;
}

inline bool CreateThroughDriver(const std::string&, const std::string& areaText) {
  poster::AreaRef area;
  return poster::CreateArea(areaText, area) && area->Create(0, 0) == 0;
}

inline bool MakeDirectory(const std::string& path) {
  std::error_code ec;
  return fs::create_directory(path, ec);
}

// Hudson board 1, JAM and Squish base "general", Ezycom area 7, a *.MSG directory.
inline const Kind kHudson = {"Hudson", [](const std::string& d) { return "H001" + d + "/"; },
                             [](const std::string&, const std::string&) { return true; }};
inline const Kind kJam = {"JAM", [](const std::string& d) { return "J" + d + "/general"; },
                          CreateThroughDriver};
inline const Kind kSquish = {"Squish", [](const std::string& d) { return "S" + d + "/general"; },
                             CreateThroughDriver};
inline const Kind kEzycom = {
    "Ezycom", [](const std::string& d) { return "E0007" + d + "/"; },
    [](const std::string& d, const std::string&) { return MakeDirectory(d + "/AREA1"); }};
inline const Kind kFido = {
    "Fido", [](const std::string& d) { return "F" + d + "/netmail/"; },
    [](const std::string& d, const std::string&) { return MakeDirectory(d + "/netmail"); }};
inline const Kind kKinds[] = {kHudson, kJam, kSquish, kEzycom, kFido};

struct Message {
  std::string from, to, subject;
  std::vector<std::string> lines;
};

// Composes and saves a message as the poster does; false when the base refused it.
inline bool Post(const std::string& areaText, const Message& m) {
  poster::AreaRef area;
  if (!poster::OpenArea(areaText, area)) return false;
  area->BeginMessage();
  for (const std::string& line : m.lines) area->WriteLine(line);
  area->SetFrom(m.from);
  area->SetTo(m.to);
  area->SetSubject(m.subject);
  area->SetPrivate(true);
  area->SetDate("06-01-95");
  area->SetTime("12:34:56");
  area->SetLocal(true);
  const bool saved = area->Save() == 0;
  return poster::CloseArea(area) && saved;
}

// A new base of the kind in dir holding the messages; its area text.
inline std::string MakeBase(const Kind& kind, const std::string& dir,
                            const std::vector<Message>& messages) {
  const std::string areaText = kind.areaText(dir);
  EXPECT_TRUE(kind.prepare(dir, areaText)) << areaText;
  for (const Message& m : messages) EXPECT_TRUE(Post(areaText, m)) << m.subject;
  return areaText;
}

// Every file and directory under dir: its bytes (a directory: "<dir>").
inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    files[name] = e.is_directory() ? std::string("<dir>") : testing::ReadFile(e.path().string());
  }
  return files;
}

// The names of what was added, removed or changed between two snapshots.
inline std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      names.push_back(name + " removed");
    } else if (it->second != bytes) {
      names.push_back(name + " changed");
    }
  }
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) names.push_back(name + " added");
  return names;
}

// Damage done to the files of a base, as another program or a bad disk leaves it.
inline void CutShort(const std::string& path, uintmax_t bytes) {
  fs::resize_file(path, fs::file_size(path) - bytes);
}

inline uint32_t Le32At(const std::string& path, size_t offset) {
  const std::string bytes = testing::ReadFile(path);
  return shared::GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

inline void PutLe32At(const std::string& path, size_t offset, uint32_t value) {
  std::string bytes = testing::ReadFile(path);
  shared::PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
  testing::WriteFile(path, bytes);
}

inline void PutLe16At(const std::string& path, size_t offset, uint16_t value) {
  std::string bytes = testing::ReadFile(path);
  shared::PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
  testing::WriteFile(path, bytes);
}

}  // namespace veldc::lister::testbases
