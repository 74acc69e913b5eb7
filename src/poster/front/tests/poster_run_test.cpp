/*
 * Runs the poster against real files and a Hudson base in a temporary directory, and judges it by
 * its return value, its console text and the files left on disk. Between them the tests cover a
 * missing text file, the exit statuses with the erasing or keeping of the text file, and a message
 * cut at the base's limit.
 */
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
  // PostFile opens the text file before the area, so a missing one must leave no base file behind.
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
  // Checked before the next run, because RunPoster prints a newline as soon as it has a word to
  // work on.
  EXPECT_EQ(console.str(), "");
  EXPECT_EQ(RunPoster({dir / "*.TMP", area}, console), kExitPosted);  // nothing matched

  testing::WriteFile(dir / "ONE.TMP", "one\r\n");
  EXPECT_EQ(RunPoster({dir / "*.TMP", area}, console), kExitPosted);
  // Erasing is on by default, so a posted file disappears without -E.
  EXPECT_FALSE(testing::Exists(dir / "ONE.TMP"));

  testing::WriteFile(dir / "TWO.TMP", "two\r\n");
  // Board 201 lies past the highest board, 200, so the area does not open and the text file must
  // survive.
  EXPECT_EQ(RunPoster({dir / "*.TMP", "-AH201" + dir.str() + "/"}, console), kExitNotPosted);
  EXPECT_TRUE(testing::Exists(dir / "TWO.TMP"));
}

// A message longer than the base holds is saved cut short, and the console says so.
TEST(PostFileTest, ATextCutAtTheBaseLimitIsTold) {
  PosterSettings quick;
  quick.commitAfterSave = false;
  ScopedPosterSettings scoped(quick);
  struct Case {
    size_t lines;  // of 79 characters and CR LF
    bool cut;
  } cases[] = {{10, false}, {150, false}, {300, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lines);
    TempDir dir;
    std::string text;
    for (size_t i = 0; i < k.lines; ++i) text += std::string(79, 'x') + "\r\n";
    testing::WriteFile(dir / "LONG.TMP", text);
    PostingSettings s;
    s.AreaText = "H001" + dir.str() + "/";
    std::ostringstream console;
    // A message that was cut still counts as posted.
    EXPECT_TRUE(PostFile(dir / "LONG.TMP", s, console));
    EXPECT_EQ(console.str().find("saved cut short: " + (dir / "LONG.TMP")) != std::string::npos,
              k.cut)
        << console.str();
  }
}

}  // namespace
}  // namespace veldc::poster
