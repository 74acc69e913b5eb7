#include "poster/front/poster_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

TEST(PostFileTest, AFileThatCannotBeOpenedIsReportedAndNoBaseIsTouched) {
  TempDir dir;
  PostingSettings s;
  s.AreaText = "H001" + dir.str() + "/";
  std::ostringstream console;
  EXPECT_FALSE(PostFile(dir / "NONE.TMP", s, console));
  EXPECT_EQ(console.str(), " \xFE Unable to open msg text file: " + (dir / "NONE.TMP") +
                               "\n   file not found (2)\n");
  EXPECT_FALSE(testing::Exists(dir / "msginfo.bbs"));
}

TEST(RunPosterTest, ExitStatusTellsWhetherEveryFileWasPosted) {
  TempDir dir;
  PosterSettings quick;
  quick.commitAfterSave = false;
  ScopedPosterSettings scoped(quick);
  const std::string area = "-AH001" + dir.str() + "/";
  std::ostringstream console;
  EXPECT_EQ(RunPoster({}, console), kExitEmptyCommandLine);
  EXPECT_EQ(RunPoster({"", ""}, console), kExitEmptyCommandLine);  // empty words are none
  EXPECT_EQ(console.str(), "");
  EXPECT_EQ(RunPoster({dir / "*.TMP", area}, console), kExitPosted);  // nothing matched

  testing::WriteFile(dir / "ONE.TMP", "one\r\n");
  EXPECT_EQ(RunPoster({dir / "*.TMP", area}, console), kExitPosted);
  EXPECT_FALSE(testing::Exists(dir / "ONE.TMP"));

  testing::WriteFile(dir / "TWO.TMP", "two\r\n");
  EXPECT_EQ(RunPoster({dir / "*.TMP", "-AH201" + dir.str() + "/"}, console), kExitNotPosted);
  EXPECT_TRUE(testing::Exists(dir / "TWO.TMP"));
}

}  // namespace
}  // namespace veldc::poster
