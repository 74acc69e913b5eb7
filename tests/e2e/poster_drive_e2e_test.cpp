// vdcimprt given a location on a mapped DOS drive that climbs above the drive's
// directory (C:\..\x\): refused like any location that names no base, its text file
// kept, and nothing written beside the mapped directory, where bases of every kind
// stand ready to take the post.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "poster/front/area_factory.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    files[e.path().string()] = e.is_directory() ? "<dir>" : testing::ReadFile(e.path().string());
  return files;
}

TEST(PosterDriveTest, ALocationThatLeavesItsDriveIsRefused) {
  testing::TempDir dir;
  fs::create_directory(dir / "drive");
  const std::string outside = dir / "x";
  fs::create_directories(outside + "/AREA1");
  // Bases of every kind where the climbing locations lead.
  for (const std::string& text : {"J" + outside + "/general", "S" + outside + "/general"}) {
    AreaRef area;
    ASSERT_TRUE(CreateArea(text, area));
    ASSERT_EQ(area->Create(0, 0), 0) << text;
  }
  AreaRef hudson;
  ASSERT_TRUE(OpenArea("H001" + outside + "/", hudson));
  CloseArea(hudson);

  testing::ProcessOptions options;
  options.workingDirectory = dir.str();
  options.setEnv["VELDC_DRIVE_C"] = dir / "drive";
  const auto before = Snapshot(outside);
  struct Case {
    const char* area;
    const char* error;  // the console lines after the empty one
  } cases[] = {
      {"H001C:\\..\\x\\",
       " \xFE Unable to open msg base: H001C:\\..\\x\\\n   path not found (3)\n"},
      {"JC:\\..\\X\\GENERAL", " \xFE Unable to open msg base: JC:\\..\\X\\GENERAL\n"},
      {"SC:\\RA\\..\\..\\x\\general",
       " \xFE Unable to open msg base: SC:\\RA\\..\\..\\x\\general\n"},
      {"E0001C:..\\x\\", " \xFE Unable to open msg base: E0001C:..\\x\\\n"},
      {"FC:\\..\\x\\", " \xFE Error saving message\n"},
  };
  for (const Case& c : cases) {
    testing::WriteFile(dir / "VELDCHIT.TMP", "Refund requested\r\n");
    testing::ProcessResult r = testing::RunProcess(
        {testing::BinPath("vdcimprt"), "VELDCHIT.TMP", std::string("-A") + c.area}, "", options);
    EXPECT_EQ(r.exitStatus, 2) << c.area << ": " << r.output;
    EXPECT_EQ(r.output.rfind(std::string("\n") + c.error, 0), 0u) << c.area << ": " << r.output;
    EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP")) << c.area;
    EXPECT_TRUE(Snapshot(outside) == before) << c.area << " wrote beside the mapped directory";
    EXPECT_TRUE(fs::is_empty(dir / "drive")) << c.area;
  }
}

}  // namespace
}  // namespace veldc::poster
