// What a sysop installs: every built program with its man page, the man pages well
// formed and naming every switch the program's usage names, and the guides.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "test_support.h"
#include "test_tools.h"

namespace veldc {
namespace {

namespace fs = std::filesystem;

// Checks three things for the programs that were built: their man pages against their own --help
// output, the pages' formatting with groff, and the result of a real install into a temporary
// prefix. BuiltPrograms picks the names that the loops of all three tests run over, so a partial
// build is judged by what it contains. UsageSwitches turns help text into the set of switches a
// page has to name.
const char* const kPrograms[] = {"veldchit", "vdcimprt", "vdcutil",
                                 "vdcread",  "vdcsetup", "vdcdemo"};

std::vector<std::string> BuiltPrograms() {
  std::vector<std::string> built;
  for (const char* name : kPrograms)
    if (fs::exists(testing::BinPath(name))) built.push_back(name);
  return built;
}

// The switches of the usage lines: "Usage: veldchit [-D<dir>] [-UTF8]" gives -D, -UTF8.
std::set<std::string> UsageSwitches(const std::string& help) {
  std::set<std::string> found;
  size_t at = help.find("Usage:");
  // The usage ends at the first blank line, so switches mentioned in later paragraphs are not
  // collected.
  size_t end = help.find("\n\n", at);
  std::string usage = help.substr(at, end == std::string::npos ? end : end - at);
  // A switch counts at the start or after a blank, a bracket or a bar, so the hyphen inside a word
  // is not taken for one. The name stops at the first character that is no letter or digit:
  // -D<dir> gives -D.
  static const std::regex word("(^|[\\s\\[|])(--?[A-Za-z?][A-Za-z0-9]*)");
  for (std::sregex_iterator it(usage.begin(), usage.end(), word), last; it != last; ++it)
    found.insert((*it)[2]);
  return found;
}

TEST(ManPageTest, EveryProgramHasOneThatNamesItsSwitches) {
  for (const std::string& name : BuiltPrograms()) {
    const std::string page = std::string(VELDC_SOURCE_DIR) + "/docs/" + name + ".1";
    ASSERT_TRUE(fs::exists(page)) << page;
    std::string roff = testing::ReadFile(page);
    // Roff writes a hyphen as \-. Erasing one character at the match removes the backslash, so \-D
    // becomes -D and can be found by its plain name.
    for (size_t at = 0; (at = roff.find("\\-", at)) != std::string::npos;) roff.erase(at, 1);
    for (const char* section :
         {".SH SYNOPSIS", ".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH EXAMPLES"})
      EXPECT_NE(roff.find(section), std::string::npos) << name << ": no " << section;

    testing::ProcessResult help = testing::RunProcess({testing::BinPath(name), "--help"}, "");
    std::set<std::string> switches = UsageSwitches(help.output);
    // Also shows that the usage was really parsed; an empty set would let the loop below pass
    // without a check.
    EXPECT_TRUE(switches.count("--version")) << help.output;
    for (const std::string& s : switches)
      EXPECT_NE(roff.find(s), std::string::npos) << name << ".1 does not name " << s;
  }
}

TEST(ManPageTest, GroffFindsNothingToWarnAbout) {
  VELDC_NEED_TOOL("groff");
  for (const std::string& name : BuiltPrograms()) {
    const std::string page = std::string(VELDC_SOURCE_DIR) + "/docs/" + name + ".1";
    // -ww turns on all warnings and -z drops the formatted page. A warning need not change the
    // exit status, so the error stream has to be empty too.
    testing::ProcessResult r = testing::RunProcess({"groff", "-man", "-ww", "-z", page}, "");
    EXPECT_EQ(r.exitStatus, 0) << page;
    EXPECT_EQ(r.errors, "") << page;
  }
}

TEST(InstallTest, PutsProgramsManPagesAndGuidesUnderThePrefix) {
  testing::TempDir root;
  // Installs from the existing build directory, with a prefix that disappears with the temporary
  // directory.
  testing::ProcessResult r = testing::RunProcess(
      {VELDC_CMAKE_COMMAND, "--install", VELDC_BUILD_DIR, "--prefix", root / "usr"}, "");
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  for (const std::string& name : BuiltPrograms()) {
    const fs::path program = root.path() / "usr/bin" / name;
    EXPECT_TRUE(fs::exists(program)) << program;
    EXPECT_TRUE(fs::exists(root.path() / "usr/share/man/man1" / (name + ".1.gz"))) << name;
    // Runs the installed copy, not the one in the build directory, so a program damaged or left
    // unusable by the install is noticed.
    testing::ProcessResult v = testing::RunProcess({program.string(), "--version"}, "");
    EXPECT_EQ(v.exitStatus, 0) << name;
    EXPECT_EQ(v.output, name + " (VELDCHIT) 1.20\n");
  }
  for (const char* doc : {"README.md", "bbs-setup.md", "copyright"})
    EXPECT_GT(fs::file_size(root.path() / "usr/share/doc/veldchit" / doc), 0u) << doc;
  // The man pages name the guides where this prefix put them.
  const std::string page = root / "usr/share/man/man1/veldchit.1.gz";
  testing::ProcessResult text = testing::RunProcess({"gzip", "-dc", page}, "");
  ASSERT_EQ(text.exitStatus, 0) << text.errors;
  // The prefix is a temporary path, so the page can hold it only if the install wrote it in.
  EXPECT_NE(text.output.find(root / "usr/share/doc/veldchit/bbs-setup.md"), std::string::npos)
      << text.output;
  const fs::path bridges = root.path() / "usr/share/veldchit/bridges";
  for (const char* bridge :
       {"synchronet-post", "wwiv-post", "wwiv-upgrade", "enigma-post", "enigma-upgrade"}) {
    // Has to be fatal: the status of a missing file reports unknown permissions, a value with all
    // bits set, and the test for the execute bit would pass.
    ASSERT_TRUE(fs::exists(bridges / bridge)) << bridge;
    EXPECT_NE(fs::status(bridges / bridge).permissions() & fs::perms::owner_exec, fs::perms::none)
        << bridge;
  }
  EXPECT_GT(fs::file_size(bridges / "README"), 0u);
}

}  // namespace
}  // namespace veldc
