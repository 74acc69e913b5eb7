// A poster killed at each of its writes while it posts into a damaged base that it
// rebuilds first (a JAM index missing its last record, a Squish header whose last
// frame field names the first frame): whatever the kill left, the next post keeps
// every message, numbers each once and gives no two messages one text.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "jam_base.h"
#include "poster/bases/squish_area.h"
#include "poster/bases/squish_format.h"
#include "poster/bases/squish_snapshot.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

struct Stored {
  int32_t number;
  std::string text;
};

struct Kind {
  const char* name;
  const char* letter;
  std::vector<std::string> files;  // extensions the writes that count go to
  bool (*create)(const std::string& location);
  void (*damage)(const std::string& location);
  // Every message readers reach, in order; false when the base does not hold together.
  bool (*read)(const std::string& location, std::vector<Stored>* messages);
};

void Put32At(const std::string& path, size_t offset, uint32_t v) {
  std::string bytes = testing::ReadFile(path);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
  testing::WriteFile(path, bytes);
}

bool ReadJam(const std::string& location, std::vector<Stored>* messages) {
  JamSnapshot s;
  if (!ReadJamBase(location, &s)) return false;
  for (const JamMessage& m : s.messages) messages->push_back({m.number, m.text});
  // Straight from the bytes: no live header number twice, no text bytes shared.
  const std::string jhr = testing::ReadFile(location + ".jhr");
  std::set<uint32_t> numbers;
  std::set<std::pair<uint32_t, uint32_t>> ranges;
  for (size_t pos = 1024; pos + 76 <= jhr.size(); pos += 76 + Le32At(jhr, pos + 8)) {
    if (jhr.compare(pos, 4, std::string("JAM\0", 4)) != 0) return false;
    if ((Le32At(jhr, pos + 52) & 0x80000000u) != 0) continue;
    if (!numbers.insert(Le32At(jhr, pos + 48)).second) return false;
    if (Le32At(jhr, pos + 64) != 0) ranges.insert({Le32At(jhr, pos + 60), Le32At(jhr, pos + 64)});
  }
  uint32_t end = 0;
  for (const auto& [from, length] : ranges) {
    if (from < end) return false;
    end = from + length;
  }
  return s.active == s.messages.size();
}

bool ReadSquish(const std::string& location, std::vector<Stored>* messages) {
  std::vector<SquishMessage> read;
  if (!ReadSquishBase(location, &read) || CheckSquishBase(location) != "") return false;
  for (const SquishMessage& m : read) messages->push_back({m.number, m.text});
  return true;
}

bool CreateSquish(const std::string& location) {
  auto area = SquishArea::Make();
  area->SetLocation(location);
  return area->Create(0, 0) == 0;
}

const Kind kKinds[] = {
    {"JAM index one record short",
     "J",
     {".jhr", ".jdt", ".jdx", ".jsv"},
     CreateJamBase,
     [](const std::string& location) { fs::resize_file(location + ".jdx", 8); },
     ReadJam},
    {"Squish last frame field at the first frame",
     "S",
     {".sqd", ".sqi"},
     CreateSquish,
     [](const std::string& location) {
       const std::string sqd = testing::ReadFile(location + ".sqd");
       Put32At(location + ".sqd", squish::kBhLastFrame, Le32At(sqd, squish::kBhFirstFrame));
     },
     ReadSquish},
};

TEST(PosterRepairKillTest, AKillAtAnyWriteOfARepairingPostLosesNoMessage) {
  VELDC_NEED_TOOL("strace");
  for (const Kind& k : kKinds) {
    bool endedOnItsOwn = false;
    int kills = 0;
    for (int nth = 1; nth < 200 && !endedOnItsOwn; ++nth) {
      const std::string when = std::string(k.name) + ", killed at write " + std::to_string(nth);
      TempDir dir;
      fs::create_directory(dir / "msg");
      const std::string location = dir / "msg/area";
      ASSERT_TRUE(k.create(location));
      const testing::ProcessOptions options = InDirectory(dir.str());
      auto post = [&](const std::string& file, const std::string& line) {
        testing::WriteFile(dir / file, TextFile({line}));
        return std::vector<std::string>{testing::BinPath("vdcimprt"), file,
                                        std::string("-A") + k.letter + location};
      };
      for (const char* text : {"one", "two"})
        ASSERT_EQ(testing::RunProcess(post("OLD.TXT", text), "", options).exitStatus, 0);
      k.damage(location);

      std::vector<std::string> paths;
      for (const std::string& ext : k.files) paths.push_back(location + ext);
      ProcessResult killed =
          testing::RunProcess(testing::WithFault({.syscall = "write", .nth = nth, .paths = paths},
                                                 post("KILLED.TXT", "killed")),
                              "", TracedInDirectory(dir.str()));
      if (killed.signal != SIGKILL) {
        ASSERT_EQ(killed.exitStatus, 0) << when << ": " << killed.output << killed.errors;
        endedOnItsOwn = true;
      } else {
        ++kills;
      }
      const bool keptFile = testing::Exists(dir / "KILLED.TXT");

      ProcessResult next = testing::RunProcess(post("NEXT.TXT", "next"), "", options);
      ASSERT_EQ(next.exitStatus, 0) << when << ": " << next.output;
      std::vector<Stored> messages;
      ASSERT_TRUE(k.read(location, &messages)) << when << ": the base does not hold together";
      std::vector<std::string> texts;
      std::set<int32_t> numbers;
      int32_t last = 0;
      for (const Stored& m : messages) {
        texts.push_back(m.text);
        EXPECT_GT(m.number, last) << when;
        last = m.number;
      }
      // Both old messages stay; the killed one is in, or its file was kept for later.
      std::vector<std::string> wanted = {"one\r", "two\r"};
      if (texts.size() == 4) wanted.push_back("killed\r");
      wanted.push_back("next\r");
      EXPECT_EQ(texts, wanted) << when;
      if (texts.size() != 4) {
        EXPECT_TRUE(keptFile) << when << ": the killed post was lost";
      }
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(endedOnItsOwn) << k.name << ": the run never got past its writes";
    // The repair's writes and the save's: a run stopped at each of them.
    EXPECT_GE(kills, 3) << k.name;
  }
}

// Damage a post cannot go past: the poster says so and what to do, ends with 2, keeps
// the text file for a later run and changes nothing in the base.
TEST(PosterRepairKillTest, ABaseDamagedInsideItsMessagesIsRefusedAndKept) {
  struct Case {
    const char* name;
    const char* letter;
    bool (*create)(const std::string& location);
    const char* cut;  // the file whose last 10 bytes go
    std::vector<std::string> files;
  } cases[] = {
      {"JAM text file cut", "J", CreateJamBase, ".jdt", {".jhr", ".jdt", ".jdx"}},
      {"Squish data file cut", "S", CreateSquish, ".sqd", {".sqd", ".sqi"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "msg");
    const std::string location = dir / "msg/area";
    ASSERT_TRUE(c.create(location));
    const std::vector<std::string> argv = {testing::BinPath("vdcimprt"),
                                           std::string("-A") + c.letter + location};
    for (const char* text : {"the first message", "the second message"}) {
      testing::WriteFile(dir / "VELDCHIT.TMP", TextFile({text}));
      ASSERT_EQ(testing::RunProcess(argv, "", InDirectory(dir.str())).exitStatus, 0);
    }
    fs::resize_file(location + c.cut, fs::file_size(location + c.cut) - 10);
    std::vector<std::string> before;
    for (const std::string& ext : c.files) before.push_back(testing::ReadFile(location + ext));

    testing::WriteFile(dir / "VELDCHIT.TMP", TextFile({"refused"}));
    ProcessResult r = testing::RunProcess(argv, "", InDirectory(dir.str()));
    EXPECT_EQ(r.exitStatus, 2) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find("Error saving message"), std::string::npos) << c.name << r.output;
    EXPECT_NE(r.output.find("run your message base's repair tool"), std::string::npos)
        << c.name << ": " << r.output;
    EXPECT_EQ(testing::ReadFile(dir / "VELDCHIT.TMP"), TextFile({"refused"})) << c.name;
    for (size_t i = 0; i < c.files.size(); ++i)
      EXPECT_TRUE(testing::ReadFile(location + c.files[i]) == before[i]) << c.name << c.files[i];
    EXPECT_FALSE(testing::Exists(location + ".jsv")) << c.name;
  }
}

}  // namespace
}  // namespace veldc::poster
