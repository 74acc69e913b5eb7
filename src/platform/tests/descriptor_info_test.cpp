/*
 * Checks how descriptors are classified and compared, using real pipes, sockets, files and a
 * device. A table pairs descriptors with the expected kind of the first and whether both count as
 * the same open file, and one loop runs every row.
 */
#include "platform/descriptor_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_support.h"

namespace veldc::platform {
namespace {

// One look at a descriptor gives its kind, and tells two ends of one pipe, or a copy of
// a descriptor, from unrelated ones.
TEST(DescriptorInfoTest, KindAndSameness) {
  veldc::testing::TempDir dir;
  int pipeA[2], pipeB[2], sockets[2];
  ASSERT_EQ(pipe(pipeA), 0);
  ASSERT_EQ(pipe(pipeB), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const std::string path = dir / "x.txt";
  int file = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  int copy = dup(file);
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  const int closed = 1000;  // not open in this process

  // The ends of a pipe share one identity, whereas a socket pair consists of two separate sockets,
  // so those rows expect opposite answers. A closed descriptor is not even the same as itself.
  struct Case {
    const char* what;
    int a, b;
    DescriptorKind kind;  // of a
    bool same;
  } cases[] = {
      {"the two ends of a pipe", pipeA[0], pipeA[1], DescriptorKind::kPipe, true},
      {"two pipes", pipeA[0], pipeB[0], DescriptorKind::kPipe, false},
      {"a file and its copy", file, copy, DescriptorKind::kFile, true},
      {"a file and a pipe", file, pipeA[1], DescriptorKind::kFile, false},
      {"the two ends of a socket pair", sockets[0], sockets[1], DescriptorKind::kSocket, false},
      {"a socket and itself", sockets[0], sockets[0], DescriptorKind::kSocket, true},
      {"a device that is no terminal", null, null, DescriptorKind::kOther, true},
      {"a closed descriptor", closed, closed, DescriptorKind::kClosed, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DescriptorInfo a = DescribeDescriptor(k.a);
    // EXPECT rather than ASSERT lets the remaining rows and the closing loop run after a mismatch.
    EXPECT_EQ(a.kind, k.kind);
    EXPECT_EQ(SameOpenFile(a, DescribeDescriptor(k.b)), k.same);
  }
  // The number held in closed is left out because it was never opened here.
  for (int fd : {pipeA[0], pipeA[1], pipeB[0], pipeB[1], sockets[0], sockets[1], file, copy, null})
    close(fd);
}

}  // namespace
}  // namespace veldc::platform
