// vdcread on a base its user may only read, as a sysop's own account often may: the
// files are read-only, the directories too, and the lister runs as an unprivileged
// user (the tests run as root, who may write anything). It answers at once: nothing is
// opened for writing, no lock of a writer is taken or waited for.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lister/lister_run.h"
#include "lister_bases.h"
#include "test_tools.h"

namespace veldc::lister {
namespace {

using namespace testbases;

// Files r--r--r--, directories r-xr-xr-x, the base's directory included, while it
// lives; writable again afterwards, so that a user other than root can remove them.
class ReadOnlyTree {
 public:
  explicit ReadOnlyTree(std::string dir) : dir_(std::move(dir)) { Set(0555, 0444); }
  ~ReadOnlyTree() { Set(0755, 0644); }

 private:
  void Set(unsigned dirs, unsigned files) {
    fs::permissions(dir_, fs::perms(dirs));
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_))
      fs::permissions(e.path(), e.is_directory() ? fs::perms(dirs) : fs::perms(files));
  }
  std::string dir_;
};

// Sharing is claimed with read locks far above any offset a program locks; a region
// lock, or a write lock anywhere, is a writer's.
constexpr uint64_t kShareLocks = uint64_t{1} << 40;

// What in an strace log a reader must never do with the files under dir.
std::vector<std::string> WriterActions(const std::string& log, const std::string& dir) {
  static const std::regex open(R"re(open(at)?\(.*"([^"]*)".*O_(WRONLY|RDWR|CREAT|TRUNC))re");
  static const std::regex lock(
      R"re(fcntl\(\d+, F_(OFD_)?SETLKW?, \{l_type=(F_\w+), [^}]*l_start=(\d+))re");
  static const std::regex named(R"re((unlink|rename|truncate|mkdir|creat)\w*\()re");
  static const std::regex anyFile(R"re((ftruncate|pwrite64|flock|nanosleep|clock_nanosleep)\()re");
  std::vector<std::string> found;
  size_t more = 0;
  const auto note = [&](const std::string& line) {
    if (found.size() < 5) {
      found.push_back(line);
    } else {
      ++more;
    }
  };
  std::istringstream lines(log);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, open) && m[2].str().rfind(dir, 0) == 0) {
      note(line);
    } else if (std::regex_search(line, m, lock) &&
               (m[2] == "F_WRLCK" || std::stoull(m[3].str()) < kShareLocks)) {
      note(line);
    } else if (std::regex_search(line, named) && line.find(dir) != std::string::npos) {
      note(line);
    } else if (std::regex_search(line, anyFile)) {
      note(line);  // a write through a handle, a lock, a wait for a writer
    }
  }
  if (more > 0) found.push_back("and " + std::to_string(more) + " more");
  return found;
}

class ListerReadOnlyTest : public ::testing::TestWithParam<Kind> {};

TEST_P(ListerReadOnlyTest, AnswersAtOnceOnABaseTheUserMayOnlyRead) {
  VELDC_NEED_TOOL("strace");
  testing::TempDir dir, work;
  const std::string areaText = MakeBase(GetParam(), dir.str(),
                                        {{"Sysop", "Jane Sample", "First one", {"The first text."}},
                                         {"Sysop", "All", "Second one", {"The second text."}}});
  ASSERT_FALSE(HasFailure());
  ReadOnlyTree readOnly(dir.str());
  const auto before = Snapshot(dir.str());

  const std::string log = work / "trace";
  std::vector<std::string> argv = {
      "strace", "-f", "-o", log,
      // The leak checker of a sanitized build cannot run under a tracer.
      "-E", testing::UntracedLeakCheck(), "-e",
      "trace=open,openat,creat,fcntl,flock,nanosleep,clock_nanosleep,unlink,unlinkat,rename,"
      "renameat,renameat2,truncate,ftruncate,mkdir,mkdirat,pwrite64"};
  // As root every file is writable whatever its mode: the lister runs as nobody, from
  // a copy that nobody may run wherever the build tree lies.
  std::string lister = testing::BinPath("vdcread");
  if (geteuid() == 0) {
    argv.insert(argv.end(), {"-u", "nobody"});
    fs::permissions(work.path(), fs::perms(0755));
    fs::copy_file(lister, work / "vdcread");
    lister = work / "vdcread";
  }
  for (const std::string& word : {lister, "-A" + areaText, std::string("--all")})
    argv.push_back(word);
  testing::ProcessOptions options;
  // Only a guard against a run that waits for a writer that never comes.
  options.timeout = std::chrono::seconds(20);
  testing::ProcessResult r = testing::RunProcess(argv, "", options);

  EXPECT_EQ(r.exitStatus, kExitShown) << r.errors;
  for (const char* shown :
       {"Subject: First one\n", "The first text.\n", "Subject: Second one\n", "The second text.\n"})
    EXPECT_NE(r.output.find(shown), std::string::npos) << shown << " in:\n" << r.output;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(WriterActions(testing::ReadFile(log), dir.str()), std::vector<std::string>{});
  EXPECT_EQ(Changed(before, Snapshot(dir.str())), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Bases, ListerReadOnlyTest, ::testing::ValuesIn(kKinds),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldc::lister
