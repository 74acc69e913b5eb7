// How many system calls the door makes from its start to the end of a call that only
// quits. Every name is looked up with the same few calls however deep its directory
// lies: the calls that look names up do not change when the whole installation moves
// ten directories deeper.

#include <cstdio>
#include <filesystem>

#include "veldchit_fixture.h"

namespace veldc::door::testing {
namespace {

class VeldchitSyscallsTest : public VeldchitTest {
 protected:
  // The lookups of a start and quit with the installation in `root`; *all gets every
  // call.
  int64_t StartAndQuit(const std::string& root, int64_t* all) {
    ProcessOptions options = Options();
    options.setEnv["VELDC_DRIVE_C"] = root + "/door";
    options.setEnv["VELDC_DRIVE_D"] = root;
    options.workingDirectory = root;
    const std::string summary = dir / "strace.txt";
    Conversation c(veldc::testing::CountingSystemCalls(summary, Args(1)), options);
    Quit(c);
    EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
    *all = veldc::testing::SystemCallsIn(summary);
    return veldc::testing::NamedSystemCallsIn(summary, veldc::testing::LookupSystemCalls());
  }
};

TEST_F(VeldchitSyscallsTest, LookupsDoNotGrowWithTheDepthOfTheDirectories) {
  VELDC_NEED_TOOL("strace");
  Call(1, {});
  int64_t all = 0;
  StartAndQuit(dir.str(), &all);  // the first visit opens the account
  const int64_t shallow = StartAndQuit(dir.str(), &all);
  std::printf("door start and quit: %lld system calls, %lld of them lookups\n",
              static_cast<long long>(all), static_cast<long long>(shallow));

  const std::string deep = dir / "1/2/3/4/5/6/7/8/9/10";
  std::filesystem::create_directories(deep);
  std::filesystem::rename(Door(""), deep + "/door");
  std::filesystem::rename(Node(1), deep + "/node1");
  const int64_t deeper = StartAndQuit(deep, &all);
  ASSERT_GT(shallow, 0);
  EXPECT_EQ(deeper, shallow);
}

}  // namespace
}  // namespace veldc::door::testing
