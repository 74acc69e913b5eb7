/*
 * Checks when DescriptorBuffer passes its bytes to a descriptor, by reading the file back while
 * the stream is still open.
 */
#include "shared/console_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/file.h"
#include "test_support.h"

namespace veldc::shared {
namespace {

using testing::TempDir;

// What reached the file so far.
std::string Written(const std::string& path) {
  return testing::ReadFile(path);
}

TEST(DescriptorBufferTest, BytesGoOutWhenFullFlushedOrDestroyedAndLineByLineWhenAsked) {
  // Ten bytes more than the buffer holds, so they cannot all wait for a flush.
  const std::string big(DescriptorBuffer::kSize + 10, 'x');
  // In line mode a text with a line feed is expected to go out whole, the "two" behind it
  // included, while "partial" stays in the buffer.
  struct Case {
    const char* what;
    bool lineBuffered;
    std::string text;
    std::string beforeFlush;  // on the descriptor before any flush
  } cases[] = {
      {"a line, buffered", false, "one\ntwo", ""},
      {"a line, line by line", true, "one\ntwo", "one\ntwo"},
      {"no line end, line by line", true, "partial", ""},
      {"more than the buffer", false, big, big},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "OUT.TXT";
    platform::File file;
    ASSERT_EQ(file.Open(path, {platform::Access::kWrite, platform::Share::kCompatibility,
                               platform::Create::kTruncate}),
              0);
    {
      // The inner scope destroys the buffer before the last check; "end" is never flushed, so only
      // the destructor can deliver it.
      DescriptorBuffer buffer(file.Descriptor(), c.lineBuffered);
      std::ostream out(&buffer);
      out << c.text;
      EXPECT_EQ(Written(path), c.beforeFlush) << c.what;
      out << "|";
      out.flush();
      EXPECT_EQ(Written(path), c.text + "|") << c.what;
      out << "end";
    }
    EXPECT_EQ(Written(path), c.text + "|end") << c.what;
  }
}

TEST(DescriptorBufferTest, ADescriptorThatTakesNothingFailsTheStream) {
  DescriptorBuffer buffer(-1, false);
  std::ostream out(&buffer);
  // "lost" fits in the buffer, so the flush is what makes the write to descriptor -1 fail.
  out << "lost" << std::flush;
  EXPECT_TRUE(out.bad());
}

}  // namespace
}  // namespace veldc::shared
