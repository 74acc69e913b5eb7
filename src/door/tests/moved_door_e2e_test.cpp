// A door directory the setup made, then copied and moved: started with -D<new>, the
// door keeps to the new place, and a stock file that is missing never turns a valid
// ID into a NO.

#include <gtest/gtest.h>

#include <filesystem>

#include "door_files.h"
#include "drop_files.h"
#include "platform/console/scripted_backend.h"
#include "setup/setup_app.h"
#include "test_support.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using testing::Caller;
using testing::kPatience;
using testing::StockLines;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::RunProcess;
using veldc::testing::WriteFile;

class MovedDoorTest : public testing::VeldchitTest {
 protected:
  // The setup's first run in `door`, saved as it stands.
  void MakeWithSetup(const std::string& door) {
    std::filesystem::create_directories(door);
    setenv("VELDF", door.c_str(), 1);
    console::ScriptedBackend backend;
    backend.Add({console::CharKey(console::kEscape), console::ExtendedKey(console::scan::kDown),
                 console::ExtendedKey(console::scan::kDown), console::CharKey(console::kEnter),
                 console::CharKey('s')});
    console::Screen screen(&backend);
    EXPECT_EQ(setup::RunSetup(screen, setup::SetupOptions{[](int) {}}).exitCode, 0);
    unsetenv("VELDF");
    testing::WriteOptions(door + "/ACCESS.DAT", {testing::Option("Level 20", 5)});
  }

  ProcessOptions In(const std::string& door) const {
    ProcessOptions options;
    options.setEnv = {{"VELDC", door}, {"LC_ALL", "C"}};
    options.workingDirectory = dir.str();
    return options;
  }

  void Import(const std::string& door, const std::string& id) {
    WriteFile(door + "/CHIT10.TXT", id + "\r\n");
    auto r = RunProcess({BinPath("vdcutil")}, "", In(door));
    ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  }

  // One call in `door`: the IDs typed, then Q; the caller's screen comes back.
  std::string Visit(const std::string& door, const std::vector<std::string>& ids) {
    Call(1, {});
    ProcessOptions options = In(door);
    options.unsetEnv = {"VELDC"};
    Conversation c({BinPath("veldchit"), "-D" + door, "-S" + Node(1)}, options);
    Redeem(c, ids);
    Quit(c);
    EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
    return c.output();
  }

  int32_t Balance(const std::string& door) {
    auto accounts = testing::ReadAccounts(door + "/VELDCHIT.USR");
    return accounts.empty() ? -1 : accounts[0].balance;
  }
};

TEST_F(MovedDoorTest, CopiedAndMovedDoorDirectoriesKeepToWhereTheDoorRuns) {
  const std::string old = dir / "old";
  MakeWithSetup(old);
  WriteFile(old + "/ACTIVE10.DAT", StockLines({"1000001"}));

  // A copy: the IDs imported there redeem there; nothing of the call reaches the original.
  const std::string copy = dir / "copy";
  std::filesystem::copy(old, copy, std::filesystem::copy_options::recursive);
  Import(copy, "2000002");
  std::string screen = Visit(copy, {"2000002"});
  EXPECT_NE(screen.find("2000002        ****            YES"), std::string::npos) << screen;
  EXPECT_EQ(Balance(copy), 10);
  EXPECT_FALSE(std::filesystem::exists(old + "/VELDCHIT.USR"));
  EXPECT_FALSE(std::filesystem::exists(old + "/USED.ID"));
  EXPECT_EQ(ReadFile(old + "/ACTIVE10.DAT"), StockLines({"1000001"}));
  const std::string log = ReadFile(copy + "/VDC001.LOG");
  EXPECT_NE(log.find("its paths there are taken in"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::directory_entry(old).exists());
  for (const auto& entry : std::filesystem::directory_iterator(old))
    EXPECT_NE(entry.path().extension(), ".LOG") << entry.path();

  // Moved: the old place is gone.
  const std::string moved = dir / "moved";
  std::filesystem::rename(old, moved);
  Import(moved, "3000003");
  screen = Visit(moved, {"1000001", "3000003"});
  EXPECT_NE(screen.find("1000001        ****            YES"), std::string::npos) << screen;
  EXPECT_NE(screen.find("3000003        ****            YES"), std::string::npos) << screen;
  EXPECT_EQ(Balance(moved), 20);
  EXPECT_FALSE(std::filesystem::exists(old));

  // The stock file gone: the ID is not checked, never NO, and stays for later.
  Import(moved, "4000004");
  const std::string stock = ReadFile(moved + "/ACTIVE10.DAT");
  std::filesystem::remove(moved + "/ACTIVE10.DAT");
  screen = Visit(moved, {"4000004"});
  EXPECT_NE(screen.find("4000004        ****           "), std::string::npos) << screen;
  EXPECT_NE(screen.find("NOT CHECKED"), std::string::npos) << screen;
  for (size_t at = screen.find(" NO"); at != std::string::npos; at = screen.find(" NO", at + 1))
    EXPECT_EQ(screen.compare(at, 4, " NOT"), 0) << screen.substr(at, 20);
  EXPECT_NE(screen.find("cannot be checked now"), std::string::npos) << screen;
  EXPECT_EQ(Balance(moved), 20);
  EXPECT_NE(ReadFile(moved + "/VDC001.LOG").find(moved + "/ACTIVE10.DAT"), std::string::npos)
      << ReadFile(moved + "/VDC001.LOG");
  WriteFile(moved + "/ACTIVE10.DAT", stock);
  screen = Visit(moved, {"4000004"});
  EXPECT_NE(screen.find("4000004        ****            YES"), std::string::npos) << screen;
  EXPECT_EQ(Balance(moved), 30);
}

}  // namespace
}  // namespace veldc::door
