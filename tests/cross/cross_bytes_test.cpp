// The programs of another machine's build (VELDC_OTHER_BIN: its bin/ folder, an ARM
// build the kernel runs in the emulator, or the Windows build run by VELDC_OTHER_RUNNER,
// wine) against this build's: the same posts into every base kind and the same door
// call must leave the same bytes, and each build's lister must read what the other
// wrote as it reads its own. The wall clock of every run stands still at one moment (a
// build's libveldc_stopped_clock.so, preloaded; into wine's own processes for the
// Windows build, as Wine takes the time from the host), so the stamps agree too.
//
// scripts/cross-compare.sh and scripts/windows-compare.sh build both and run this
// program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "drop_files.h"
#include "poster/front/area_factory.h"
#include "test_support.h"

namespace veldc {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

constexpr auto kPatience = std::chrono::seconds(60);

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// One side of the comparison: a build's programs, what runs them, and its stopped clock.
struct Build {
  std::string name;
  std::string bin;
  std::string runner;  // empty: the programs run as they are
  std::string clock;
  std::string relay;  // run between the runner and the door, when the door needs one
  std::string Program(const std::string& program) const {
    return bin + "/" + program + (runner.empty() ? "" : ".exe");
  }
  // The command line of a program of this build.
  std::vector<std::string> Run(const std::string& program, const std::vector<std::string>& args,
                               bool line = false) const {
    std::vector<std::string> argv;
    if (!runner.empty()) argv.push_back(runner);
    if (line && !relay.empty()) argv.push_back(relay);
    argv.push_back(Program(program));
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
};

std::string OwnClock(const std::string& bin) {
  return bin + "/../tests/libveldc_stopped_clock.so";
}

Build Own() {
  const std::string bin = fs::path(testing::BinPath("vdcread")).parent_path().string();
  return {"own", bin, "", OwnClock(bin), ""};
}
// A build run through a runner is a host process of this machine (wine), which takes
// this build's stopped clock. VELDC_OTHER_RELAY gives its door the line it expects.
Build Other() {
  const std::string bin = Env("VELDC_OTHER_BIN"), runner = Env("VELDC_OTHER_RUNNER");
  return {"other", bin, runner, runner.empty() ? OwnClock(bin) : Own().clock,
          Env("VELDC_OTHER_RELAY")};
}

ProcessOptions StoppedClock(const Build& build, const std::string& cwd) {
  ProcessOptions o;
  o.workingDirectory = cwd;
  o.setEnv = {{"LD_PRELOAD", build.clock},
              {"VELDC_STOPPED_CLOCK", "1781533800"},  // 2026-06-15 14:30:00 UTC
              {"TZ", "UTC"},
              {"LC_ALL", "C"},
              {"PATH", build.bin + ":/usr/bin:/bin"}};
  // Wine's programs take their PATH from the prefix, and this after it.
  if (!build.runner.empty()) o.setEnv["WINEPATH"] = build.bin;
  o.unsetEnv = {"VELDC", "VELDC_DEBUG", "VELDC_CHARSET", "VELDC_CONSOLE"};
  return o;
}

// Every file under the directory, by its path relative to it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] = testing::ReadFile(e.path().string());
  return files;
}

void ExpectSameFiles(const std::map<std::string, std::string>& own,
                     const std::map<std::string, std::string>& other) {
  for (const auto& [name, bytes] : own) {
    auto it = other.find(name);
    if (it == other.end()) {
      ADD_FAILURE() << name << " was written by this build only";
      continue;
    }
    if (it->second == bytes) continue;
    size_t at = 0;
    while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
    ADD_FAILURE() << name << " differs from byte " << at << " on (" << bytes.size() << " and "
                  << it->second.size() << " bytes)";
  }
  for (const auto& [name, bytes] : other)
    if (!own.count(name)) ADD_FAILURE() << name << " was written by the other build only";
}

class CrossBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Other().bin.empty())
      GTEST_SKIP() << "VELDC_OTHER_BIN names no other build (scripts/cross-compare.sh sets it)";
    for (const Build& b : {Own(), Other()}) {
      ASSERT_TRUE(fs::exists(b.Program("vdcimprt"))) << b.bin;
      ASSERT_TRUE(fs::exists(b.clock)) << b.clock;
    }
  }
  TempDir dir;
};

struct BaseKind {
  const char* name;
  const char* prefix;     // the area text before the location
  const char* location;   // under the base's directory
  bool made = false;      // made by the driver first (the poster never creates it)
  const char* subfolder;  // must exist before the first post
};

const BaseKind kKinds[] = {
    {"Hudson", "H001", "/", false, nullptr},  {"JAM", "J", "/chit", true, nullptr},
    {"Squish", "S", "/chit", true, nullptr},  {"Ezycom", "E0007", "/", false, "AREA1"},
    {"Fido *.MSG", "F", "/", false, nullptr},
};

// Posts two messages from the build into a new base at `base`; the listings of the
// build's vdcread afterwards.
void PostTwice(const Build& b, const BaseKind& kind, const std::string& base,
               const std::string& work) {
  fs::remove_all(base);
  fs::create_directories(base);
  if (kind.subfolder != nullptr) fs::create_directories(base + "/" + kind.subfolder);
  const std::string area = std::string(kind.prefix) + base + kind.location;
  if (kind.made) {
    poster::AreaRef a;
    ASSERT_TRUE(poster::CreateArea(area, a));
    ASSERT_EQ(a->Create(0, 0), 0);
    poster::DisposeArea(a);
  }
  fs::create_directories(work);
  const char* texts[] = {"%TJane_Sample\r\nHello\r\nA second line\r\n",
                         "%SRefund_Requested\r\n%P\r\nUser Jane Sample asks for $20.00\r\n"};
  for (const char* text : texts) {
    testing::WriteFile(work + "/VELDCHIT.TMP", text);
    ProcessResult r =
        RunProcess(b.Run("vdcimprt", {"VELDCHIT.TMP", "-A" + area}), "", StoppedClock(b, work));
    ASSERT_EQ(r.exitStatus, 0) << b.name << " " << kind.name << ": " << r.output << r.errors;
  }
}

std::string List(const Build& b, const BaseKind& kind, const std::string& base,
                 const std::string& work, const std::string& more) {
  std::vector<std::string> args = {"-A" + std::string(kind.prefix) + base + kind.location};
  if (!more.empty()) args.push_back(more);
  ProcessResult r = RunProcess(b.Run("vdcread", args), "", StoppedClock(b, work));
  EXPECT_EQ(r.exitStatus, 0) << b.name << " " << kind.name << ": " << r.errors;
  return r.output;
}

TEST_F(CrossBytesTest, EveryBaseKindHoldsTheSameBytesAndEachListerReadsTheOthers) {
  const Build own = Own(), other = Other();
  for (const BaseKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // Both builds post at the same path, so that nothing of the path can differ.
    const std::string base = dir / "base";
    const std::string work = dir / "work";
    PostTwice(own, kind, base, work);
    if (HasFatalFailure()) return;
    fs::rename(base, dir / "own");
    PostTwice(other, kind, base, work);
    if (HasFatalFailure()) return;
    fs::rename(base, dir / "other");
    ExpectSameFiles(Files(dir / "own"), Files(dir / "other"));

    // Each lister on each build's base: the list and every message in full.
    for (const char* more : {"", "--all"}) {
      fs::rename(dir / "own", base);
      const std::string ownOnOwn = List(own, kind, base, work, more);
      const std::string otherOnOwn = List(other, kind, base, work, more);
      fs::rename(base, dir / "own");
      fs::rename(dir / "other", base);
      const std::string ownOnOther = List(own, kind, base, work, more);
      const std::string otherOnOther = List(other, kind, base, work, more);
      fs::rename(base, dir / "other");
      EXPECT_NE(ownOnOwn.find(*more ? "A second line" : "2 messages"), std::string::npos)
          << ownOnOwn;
      EXPECT_EQ(ownOnOther, ownOnOwn) << more;
      EXPECT_EQ(otherOnOwn, ownOnOwn) << more;
      EXPECT_EQ(otherOnOther, ownOnOwn) << more;
    }
    fs::remove_all(dir / "own");
    fs::remove_all(dir / "other");
  }
}

// A caller of the demo installation redeems two IDs, buys an upgrade and asks for the
// refund of the rest; the door writes the new level back into EXITINFO.BBS. Without
// the poster the door keeps its messages in files of their own.
std::map<std::string, std::string> Purchase(const Build& b, const TempDir& dir, bool poster) {
  const fs::path root = dir.path() / "call";
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string door = (root / "door").string();
  ProcessResult made = RunProcess(b.Run("vdcdemo", {door}), "", StoppedClock(b, dir.str()));
  EXPECT_EQ(made.exitStatus, 0) << made.errors;
  if (made.exitStatus != 0) return {};
  fs::create_directories(root / "node1");
  door::testing::Caller jane;
  door::testing::WriteDorinfo((root / "node1/DORINFO1.DEF").string(), jane);
  door::testing::WriteExitInfo((root / "node1/EXITINFO.BBS").string(), jane);

  ProcessOptions o = StoppedClock(b, root.string());
  if (!poster) {
    o.setEnv["PATH"] = "/usr/bin:/bin";
    o.setEnv.erase("WINEPATH");
  }
  o.setEnv["VELDC_DRIVE_C"] = door;
  o.setEnv["VELDC_DRIVE_D"] = root.string();
  testing::Conversation c(b.Run("veldchit", {"-DC:\\", "-SD:\\NODE1"}, true), o);
  auto step = [&](const std::string& prompt, const std::string& keys) {
    bool seen = c.WaitFor(prompt, kPatience);
    EXPECT_TRUE(seen) << b.name << " waited for " << prompt << ": " << c.output();
    if (seen) c.Send(keys);
    return seen;
  };
  bool ok = step("to continue.", "\r") && step("Please Select", "E") &&
            step("CHIT ID #", "2500019\r") && step("CHIT ID #", "1000017\r") &&
            step("CHIT ID #", "\r") && step("to continue.", "\r") && step("Please Select", "P") &&
            step("Select > ", "A") && step("to continue.", "\r") && step("Please Select", "Q") &&
            step("Your choice? > ", "B");
  for (const char* answer : {"Jane Sample", "1 Dock Road", "Flat 2", "Harbourtown 1234"})
    ok = ok && step("> ", std::string(answer) + "\r");
  EXPECT_EQ(c.Wait(kPatience), 0) << b.name << ": " << c.output() << c.errors();
  return Files(root);
}

TEST_F(CrossBytesTest, ADoorPurchaseWritesTheSameDropFileAndEveryOtherFile) {
  // Under wine a file that the poster deleted keeps its name while the door holds it
  // open, so the door would take every post for failed: there both doors run without
  // the poster (the posts themselves are compared above).
  const bool poster = Other().runner.empty();
  const std::map<std::string, std::string> own = Purchase(Own(), dir, poster);
  const std::map<std::string, std::string> other = Purchase(Other(), dir, poster);
  ASSERT_TRUE(own.count("node1/EXITINFO.BBS"));
  ASSERT_TRUE(other.count("node1/EXITINFO.BBS"));
  // The upgrade to level 30 reached the drop file, byte for byte the same.
  EXPECT_EQ(door::testing::ReadExitInfo((dir.path() / "call/node1/EXITINFO.BBS").string()).security,
            30);
  EXPECT_EQ(other.at("node1/EXITINFO.BBS"), own.at("node1/EXITINFO.BBS"));
  ExpectSameFiles(own, other);
}

}  // namespace
}  // namespace veldc
