// --help, -? and --version of every program: the text on standard output, status 0,
// and nothing written anywhere, even where the program would otherwise import, log
// or create a base.

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace veldc {
namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;
  const char* usage;  // the first line of the usage text
};

const Program kPrograms[] = {
    {"veldchit", "Usage: veldchit [-D<door directory>]"},
    {"vdcimprt", "Usage: vdcimprt <file pattern> -A<letter><location>"},
    {"vdcutil", "Usage: vdcutil\n"},
    {"vdcread", "Usage: vdcread -A<letter><location>"},
    {"vdcsetup", "Usage: vdcsetup"},
    {"vdcdemo", "Usage: vdcdemo <directory>"},
};

class ProgramInfoTest : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(testing::BinPath(GetParam().name)))
        << GetParam().name << " is not built";
  }

  testing::ProcessResult Run(const std::string& word) {
    testing::ProcessOptions options;
    options.workingDirectory = dir.str();
    // Where each program would look for its files without the switch.
    options.setEnv["VELDC"] = dir.str();
    options.setEnv["VELDC_DRIVE_C"] = dir.str();
    return testing::RunProcess({testing::BinPath(GetParam().name), word}, "", options);
  }

  testing::TempDir dir;
};

TEST_P(ProgramInfoTest, HelpShowsTheUsageAndTouchesNothing) {
  for (const char* word : {"--help", "-?"}) {
    testing::ProcessResult r = Run(word);
    EXPECT_EQ(r.exitStatus, 0) << word;
    const std::string head = std::string(GetParam().name) + " - ";
    EXPECT_EQ(r.output.substr(0, head.size()), head) << r.output;
    EXPECT_NE(r.output.find(GetParam().usage), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Exit status:"), std::string::npos) << r.output;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(fs::is_empty(dir.path())) << word << " left files behind";
  }
}

// A sysop reads the help in an 80-column terminal, where a line of 80 columns
// already wraps.
TEST_P(ProgramInfoTest, HelpFitsAnEightyColumnTerminal) {
  testing::ProcessResult r = Run("--help");
  EXPECT_EQ(r.exitStatus, 0);
  ASSERT_FALSE(r.output.empty());
  size_t start = 0;
  while (start < r.output.size()) {
    size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    const std::string line = r.output.substr(start, end - start);
    size_t columns = 0;
    for (unsigned char c : line)
      if ((c & 0xC0) != 0x80) ++columns;  // a character, not the tail of one
    EXPECT_LE(columns, 79u) << GetParam().name << " --help line: \"" << line << "\"";
    EXPECT_EQ(line.find('\t'), std::string::npos) << "a tab in: \"" << line << "\"";
    start = end + 1;
  }
}

TEST_P(ProgramInfoTest, VersionNamesTheSuiteVersion) {
  testing::ProcessResult r = Run("--version");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, std::string(GetParam().name) + " (VELDCHIT) 1.20\n");
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfoTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldc
