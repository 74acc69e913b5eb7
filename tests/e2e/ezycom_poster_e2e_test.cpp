// vdcimprt posting into an Ezycom area as the door names it; what it wrote is read
// back through the driver.

#include <gtest/gtest.h>

#include <filesystem>

#include "poster/bases/ezycom_snapshot.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;

// Runs the poster as a process with the door's kind of command line, DOS paths included, and
// checks its exit status, output and files. Each test gets a temporary directory that stands in
// for drive C. One post must arrive complete and consume its text file; two kinds of bad area must
// be refused with the file kept.
class EzycomPosterTest : public ::testing::Test {
 protected:
  // Only AREA1 exists; the test of a missing subdirectory relies on that.
  void SetUp() override { fs::create_directories(dir / "EZY/AREA1"); }

  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), testing::BinPath("vdcimprt"));
    ProcessOptions options;
    options.workingDirectory = dir.str();
    // Maps C: to the temporary directory, so "C:\\EZY\\" on the command line is the EZY directory
    // made in SetUp.
    options.setEnv["VELDC_DRIVE_C"] = dir.str();
    return testing::RunProcess(args, "", options);
  }

  testing::TempDir dir;
};

TEST_F(EzycomPosterTest, TheDoorsAreaTextPostsIntoTheArea) {
  testing::WriteFile(dir / "VELDCHIT.001", "Jane Sample bought level 50\r\n\r\nThank you\r\n");
  ProcessResult r = Run({"VELDCHIT.001", "-TPieter_Smit", "-AE0007C:\\EZY\\", "-SAccess_Upgraded"});
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.001"));
  std::vector<EzycomMessage> messages;
  // The reader runs in the test process, where the drive mapping is not set, so it gets the real
  // path.
  ASSERT_TRUE(ReadEzycomArea("0007" + dir.str() + "/EZY/", &messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  EXPECT_EQ(messages[0].from, "Sysop");
  EXPECT_EQ(messages[0].subject, "Access Upgraded");
  // Each CR LF of the file is stored as a single CR, and the empty line survives as two in a row.
  EXPECT_EQ(messages[0].text, "Jane Sample bought level 50\r\rThank you\r");
  EXPECT_TRUE(messages[0].isLocal && messages[0].isPrivate);
  // New files in lower case, where the Linux mail tools look for them.
  for (const char* name : {"EZY/AREA1/msgh007.bbs", "EZY/AREA1/msgt007.bbs", "EZY/msgfast.bbs",
                           "EZY/msgexprt.bbs", "EZY/msgcount.bbs"})
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
}

TEST_F(EzycomPosterTest, AnAreaOutsideOneTo999IsRefusedAndTheFileKept) {
  testing::WriteFile(dir / "VELDCHIT.001", "x\r\n");
  // The values just outside both ends of the range, 1000 and 0. Both runs use the same text file,
  // which a refusal must leave in place.
  for (const std::string area : {"E1000C:\\EZY\\", "E0000C:\\EZY\\"}) {
    ProcessResult r = Run({"VELDCHIT.001", "-A" + area});
    EXPECT_EQ(r.exitStatus, 2) << area;
    EXPECT_EQ(r.output, "\n \xFE Unable to open msg base: " + area +
                            "\n   the area number is not between 1 and 999 (5001)\n");
    EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.001"));
  }
  EXPECT_TRUE(fs::is_empty(dir / "EZY/AREA1"));
}

TEST_F(EzycomPosterTest, AMissingAreaSubdirectoryIsNamedAndTheFileKept) {
  testing::WriteFile(dir / "VELDCHIT.001", "x\r\n");
  // Area 150 belongs in AREA2, which is absent; the poster must report it and not create the
  // directory.
  ProcessResult r = Run({"VELDCHIT.001", "-AE0150C:\\EZY\\"});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output,
            "\n \xFE Unable to open msg base: E0150C:\\EZY\\\n"
            "   path not found: the base directory or the area's AREAn subdirectory is missing "
            "(3)\n");
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.001"));
  EXPECT_FALSE(fs::exists(dir / "EZY/AREA2"));
}

}  // namespace
}  // namespace veldc::poster
