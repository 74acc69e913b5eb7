// A save whose release of the base lock fails (an error, not a kill): the message is
// in before the release, so the post counts as done, once; closing the base drops the
// lock, and the next poster gets it at once. And what a JAM save writes to its header
// file: the header information block once.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "jam_base.h"
#include "poster/bases/squish_area.h"
#include "poster/bases/squish_snapshot.h"
#include "poster/settings.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

struct Kind {
  const char* name;
  const char* letter;
  const char* lockFile;  // extension of the file whose byte 0 is the writers' lock
  bool (*create)(const std::string& location);
  std::vector<std::string> (*texts)(const std::string& location);
};

bool CreateSquishBase(const std::string& location) {
  auto area = SquishArea::Make();
  area->SetLocation(location);
  return area->Create(0, 0) == 0;
}

std::vector<std::string> JamTexts(const std::string& location) {
  JamSnapshot s;
  std::vector<std::string> texts;
  if (!ReadJamBase(location, &s)) return {"unreadable"};
  for (const JamMessage& m : s.messages) texts.push_back(m.text);
  return texts;
}

std::vector<std::string> SquishTexts(const std::string& location) {
  std::vector<SquishMessage> messages;
  std::vector<std::string> texts;
  if (!ReadSquishBase(location, &messages) || CheckSquishBase(location) != "")
    return {"unreadable"};
  for (const SquishMessage& m : messages) texts.push_back(m.text);
  return texts;
}

const Kind kKinds[] = {
    {"JAM", "J", ".jhr", CreateJamBase, JamTexts},
    {"Squish", "S", ".sqd", CreateSquishBase, SquishTexts},
};

// Which of the program's fcntl calls on the file releases byte 0; 0 when none does.
int UnlockCallOf(const std::vector<std::string>& argv, const std::string& file,
                 const std::string& dir) {
  const std::string log = dir + "/fcntl.log";
  std::vector<std::string> traced = {"strace", "-qq", "-o", log, "-e", "trace=fcntl", "-P", file};
  traced.insert(traced.end(), argv.begin(), argv.end());
  if (testing::RunProcess(traced, "", TracedInDirectory(dir)).exitStatus != 0) return 0;
  std::istringstream lines(testing::ReadFile(log));
  std::string line;
  int nth = 0, unlock = 0;
  while (std::getline(lines, line)) {
    if (line.find("fcntl(") == std::string::npos) continue;
    ++nth;
    if (line.find("F_UNLCK, l_whence=SEEK_SET, l_start=0, l_len=1}") != std::string::npos &&
        line.find("F_OFD_SETLK") != std::string::npos)
      unlock = nth;
  }
  fs::remove(log);
  return unlock;
}

TEST(PosterUnlockFaultTest, ASaveWhoseUnlockFailsIsInOnceAndTheNextPostGetsTheLock) {
  VELDC_NEED_TOOL("strace");
  for (const Kind& k : kKinds) {
    TempDir dir;
    fs::create_directory(dir / "msg");
    const std::string location = dir / "msg/area";
    ASSERT_TRUE(k.create(location)) << k.name;
    auto post = [&](const std::string& line) {
      testing::WriteFile(dir / "VELDCHIT.TMP", TextFile({line}));
      return std::vector<std::string>{testing::BinPath("vdcimprt"),
                                      std::string("-A") + k.letter + location};
    };
    // A first run shows which call the release is; the same run posts message one.
    const int nth = UnlockCallOf(post("one"), location + k.lockFile, dir.str());
    ASSERT_GT(nth, 0) << k.name << ": no release of the lock was seen";
    ASSERT_EQ(k.texts(location), (std::vector<std::string>{"one\r"})) << k.name;

    ProcessResult r = testing::RunProcess(
        testing::WithFault(
            {.syscall = "fcntl", .nth = nth, .error = "EIO", .paths = {location + k.lockFile}},
            post("two")),
        "", TracedInDirectory(dir.str()));
    // The message went in before the release: it is done, and its file goes.
    EXPECT_EQ(r.exitStatus, 0) << k.name << ": " << r.output << r.errors;
    EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.TMP")) << k.name;
    EXPECT_EQ(k.texts(location), (std::vector<std::string>{"one\r", "two\r"})) << k.name;

    // The lock went with the closed file: the next poster does not wait for it.
    ProcessResult next = testing::RunProcess(post("three"), "", InDirectory(dir.str()));
    EXPECT_EQ(next.exitStatus, 0) << k.name << ": " << next.output;
    EXPECT_EQ(k.texts(location), (std::vector<std::string>{"one\r", "two\r", "three\r"})) << k.name;
    if (::testing::Test::HasFailure()) return;
  }
}

// The counters go out with the message; the release only gives up the lock.
TEST(PosterUnlockFaultTest, AJamSaveWritesTheInformationBlockOnce) {
  VELDC_NEED_TOOL("strace");
  TempDir dir;
  fs::create_directory(dir / "msg");
  const std::string location = dir / "msg/area";
  ASSERT_TRUE(CreateJamBase(location));
  const std::string log = dir / "writes.log";
  testing::WriteFile(dir / "VELDCHIT.TMP", TextFile({"counted"}));
  std::vector<std::string> argv = {"strace",
                                   "-qq",
                                   "-o",
                                   log,
                                   "-e",
                                   "trace=write,pwrite64",
                                   "-P",
                                   location + ".jhr",
                                   testing::BinPath("vdcimprt"),
                                   "-AJ" + location};
  ASSERT_EQ(testing::RunProcess(argv, "", TracedInDirectory(dir.str())).exitStatus, 0);
  std::istringstream lines(testing::ReadFile(log));
  std::string line;
  int blocks = 0, writes = 0;
  while (std::getline(lines, line)) {
    if (line.find("write") == std::string::npos) continue;
    ++writes;
    if (line.size() > 7 && line.compare(line.size() - 7, 7, " = 1024") == 0) ++blocks;
  }
  EXPECT_EQ(blocks, 1) << testing::ReadFile(log);
  EXPECT_EQ(writes, 2) << testing::ReadFile(log);  // the header, then the block
}

}  // namespace
}  // namespace veldc::poster
