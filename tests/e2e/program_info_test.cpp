// --help, -? and --version of every program: the text on standard output, status 0,
// and nothing written anywhere, even where the program would otherwise import, log
// or create a base.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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

// Every file of the directory with its bytes and time of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[entry.path().string()] = {testing::ReadFile(entry.path().string()),
                                      entry.last_write_time()};
  return files;
}

// A mistyped switch never runs the default action: the program names the switch,
// points to --help, ends with 1, and the files it would have imported, logged to,
// created or posted are as they were.
TEST_P(ProgramInfoTest, AnUnknownSwitchIsRefusedAndTouchesNothing) {
  const std::string name = GetParam().name;
  fs::create_directories(dir / "msg");
  testing::WriteFile(dir / "CHIT10.TXT", "1234567\r\n");
  testing::WriteFile(dir / "VELDCHIT.TMP", "A message to post\r\n");
  testing::WriteFile(dir / "DORINFO1.DEF", "Velda BBS!\r\nPieter\r\nSmit\r\nCOM0\r\n");
  const auto before = Snapshot(dir.path());
  for (const char* word : {"-h", "-reprot", "--hlep", "-X"}) {
    testing::ProcessOptions options;
    options.workingDirectory = dir.str();
    options.setEnv = {{"VELDC", dir.str()}, {"VELDF", dir.str()}, {"TERM", "xterm"}};
    std::vector<std::string> argv = {testing::BinPath(name), word};
    // With a place to post into: without the refusal the poster would post and delete.
    if (name == "vdcimprt") argv.push_back("-AH001" + dir.str() + "/msg/");
    if (name == "vdcread") argv.push_back("-AH001" + dir.str() + "/msg/");
    if (name == "vdcdemo") argv.push_back(dir.str() + "/demo");
    const testing::ProcessResult r = testing::RunProcess(argv, "", options);
    EXPECT_EQ(r.exitStatus, 1) << name << " " << word << r.output << r.errors;
    const std::string expected = name == "vdcimprt" ? "Invalid cmd line param: " + std::string(word)
                                 : name == "vdcread"
                                     ? "vdcread: unknown argument " + std::string(word)
                                     : name + ": unknown switch " + word;
    const std::string& told = name == "vdcimprt" ? r.output : r.errors;
    EXPECT_NE(told.find(expected + (name == "vdcread" ? " " : "\n")), std::string::npos)
        << name << " " << word << ": " << told;
    EXPECT_NE(told.find("--help"), std::string::npos) << name << " " << word << ": " << told;
    EXPECT_EQ(Snapshot(dir.path()), before) << name << " " << word << " changed a file";
    EXPECT_FALSE(fs::exists(dir / "demo")) << name << " " << word;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfoTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldc
