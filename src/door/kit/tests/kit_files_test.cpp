#include "door/kit/kit_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos_error.h"
#include "test_support.h"

namespace veldc::kit {
namespace {

using platform::Access;
using platform::File;
using platform::Share;

// A file another program holds is waited for; a name the host refuses (here a
// directory where the log should be) is not, or every log line would wait.
TEST(KitFilesTest, OnlyASharingConflictIsRetried) {
  struct Case {
    const char* name;
    bool directory;
    int rc;
    bool retried;
  } cases[] = {{"held by another open", false, 0, true}, {"a directory", true, 5, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    veldc::testing::TempDir dir;
    const std::string path = dir / "DOOR.LOG";
    File holder;
    if (k.directory) {
      std::filesystem::create_directory(path);
    } else {
      veldc::testing::WriteFile(path, "");
      ASSERT_EQ(holder.Open(path, {Access::kReadWrite, Share::kDenyAll}), 0);
    }
    int retries = 0;
    File file;
    int rc = OpenWithRetries(&file, path, {Access::kReadWrite, Share::kDenyWrite},
                             [&](const std::string&) {
                               ++retries;
                               holder.Close();  // the other program lets go
                             });
    EXPECT_EQ(rc, k.rc);
    EXPECT_EQ(retries > 0, k.retried);
  }
}

}  // namespace
}  // namespace veldc::kit
