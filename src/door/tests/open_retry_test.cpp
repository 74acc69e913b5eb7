/*
 * Checks OpenWithRetry and OpenAllWithRetry by keeping a file open exclusively through one File
 * object while another tries to open it. The yield hook, called between tries, also serves as the
 * script: it counts the waits and closes the holder at a chosen one, so no second process or
 * thread is needed. Further tests cover the beforeOpen and note hooks and the failures that must
 * return without waiting.
 */
#include "door/open_retry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "test_support.h"

namespace veldc::door {
namespace {

using platform::Access;
using platform::File;
using platform::OpenMode;
using platform::Share;

// Deny-all makes a second open fail even inside one process. Creating a missing file lets the
// holder make it in an empty directory.
const OpenMode kExclusive{Access::kReadWrite, Share::kDenyAll, platform::Create::kIfMissing, false};

TEST(OpenWithRetryTest, WaitsWhileAnotherOpenHoldsTheFile) {
  veldc::testing::TempDir dir;
  const std::string path = dir / "SHARED.DAT";
  File holder;
  ASSERT_EQ(holder.Open(path, kExclusive), 0);

  int yields = 0;
  // Tries one to three fail and each is followed by a yield; the third yield closes the holder, so
  // the fourth try succeeds. The limit of 60000 ms is never approached and the pause of 0 keeps
  // the test quick.
  RetryPolicy policy{[&] {
                       // The other node lets go after a few tries.
                       if (++yields == 3) holder.Close();
                     },
                     60000, 0};
  File file;
  EXPECT_EQ(OpenWithRetry(path, kExclusive, &file, policy), 0);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(yields, 3);
}

// The caller's output goes out before the door turns to its files, once, and not again
// while an open waits (the waits service the line themselves).
TEST(OpenWithRetryTest, TheHookBeforeAnOpenRunsOnceBeforeTheFirstTry) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "a group" : "one file");
    veldc::testing::TempDir dir;
    const std::string path = dir / "SHARED.DAT";
    File holder;
    ASSERT_EQ(holder.Open(path, kExclusive), 0);
    std::vector<std::string> events;
    RetryPolicy policy;
    policy.limitMs = 60000;
    policy.pauseMs = 0;
    // The holder is closed only from a yield, so "before" proves that no wait had come first.
    policy.beforeOpen = [&] { events.push_back(holder.IsOpen() ? "before" : "late"); };
    policy.yield = [&] {
      events.push_back("yield");
      // The list holds "before" and two yields at this point, so the file is freed on the second
      // wait.
      if (events.size() == 3) holder.Close();
    };
    File file;
    if (group) {
      // Each member of a group gets its own result in rc instead of one shared return value.
      std::vector<GroupMember> members = {{path, kExclusive, &file}};
      OpenAllWithRetry(members, policy);
      EXPECT_EQ(members[0].rc, 0);
    } else {
      EXPECT_EQ(OpenWithRetry(path, kExclusive, &file, policy), 0);
    }
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"before", "yield", "yield"}));
  }
}

TEST(OpenWithRetryTest, GivesUpAfterTheLimit) {
  veldc::testing::TempDir dir;
  const std::string path = dir / "SHARED.DAT";
  File holder;
  ASSERT_EQ(holder.Open(path, kExclusive), 0);
  int yields = 0;
  File file;
  EXPECT_EQ(OpenWithRetry(path, kExclusive, &file, {[&] { ++yields; }, 100, 5}),
            platform::kDosAccessDenied);
  EXPECT_FALSE(file.IsOpen());
  // The number of yields within 100 ms depends on the machine, so only the fact of waiting is
  // checked.
  EXPECT_GT(yields, 0);
}

TEST(OpenWithRetryTest, TellsTheDiagnosticLogAboutEachWait) {
  veldc::testing::TempDir dir;
  const std::string path = dir / "SHARED.DAT";
  File holder;
  ASSERT_EQ(holder.Open(path, kExclusive), 0);
  std::vector<std::string> notes;
  int yields = 0;
  RetryPolicy policy{[&] {
                       if (++yields == 2) holder.Close();
                     },
                     60000, 0, [&](std::string_view text) { notes.emplace_back(text); }};
  File file;
  ASSERT_EQ(OpenWithRetry(path, kExclusive, &file, policy), 0);
  // Two waits give one "waiting" note, not one each. Two failed tries and the one that worked make
  // three.
  EXPECT_EQ(notes, (std::vector<std::string>{path + " in use by another program, waiting",
                                             path + " opened after 3 tries (no error)"}));
  // An open that needs no retry says nothing.
  notes.clear();
  // The mode denies everyone, this test included, so the file has to be closed before it can be
  // opened again.
  file.Close();
  ASSERT_EQ(OpenWithRetry(path, kExclusive, &file, policy), 0);
  EXPECT_TRUE(notes.empty());
  // One that gives up says so.
  File other;
  // The file is still open from the step above, so this open is refused. With a limit of 0 there
  // is one try and no wait, and no yield hook is needed.
  EXPECT_EQ(OpenWithRetry(path, kExclusive, &other, {nullptr, 0, 0, policy.note}),
            platform::kDosAccessDenied);
  ASSERT_EQ(notes.size(), 1u);
  // The elapsed time follows these words and varies, so the match stops before it.
  EXPECT_NE(notes[0].find(" still in use after 1 tries in "), std::string::npos) << notes[0];
}

TEST(OpenWithRetryTest, OtherFailuresReturnAtOnce) {
  veldc::testing::TempDir dir;
  int yields = 0;
  File file;
  // This mode does not create a missing file, unlike kExclusive, so the error can show.
  EXPECT_EQ(OpenWithRetry(dir / "MISSING.DAT", {Access::kRead, Share::kDenyNone}, &file,
                          {[&] { ++yields; }, 60000, 0}),
            platform::kDosFileNotFound);
  // Here the directory is missing, which has an error code of its own.
  EXPECT_EQ(OpenWithRetry(dir / "NO/SUCH.DAT", {Access::kRead, Share::kDenyNone}, &file,
                          {[&] { ++yields; }, 60000, 0}),
            platform::kDosPathNotFound);
  EXPECT_EQ(yields, 0);
}

// What the host refuses (no permission, a directory in the file's place) is no other
// node's hold: no wait can change it, so it is reported at once.
TEST(OpenWithRetryTest, AHostRefusalIsNotWaitedOn) {
  struct Case {
    const char* name;
    bool needsNonRoot;  // root passes every permission check
    // Puts the obstacle in place at the path that is then opened.
    std::function<void(const std::string&)> make;
    platform::Denial denial;
  } cases[] = {
      {"a directory", false, [](const std::string& p) { std::filesystem::create_directory(p); },
       platform::Denial::kDirectory},
      {"a read-only file", true,
       [](const std::string& p) {
         veldc::testing::WriteFile(p, "1111111\r\n");
         std::filesystem::permissions(p, std::filesystem::perms::owner_read);
       },
       platform::Denial::kPermission},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.needsNonRoot && geteuid() == 0) continue;
    veldc::testing::TempDir dir;
    const std::string path = dir / "ACTIVE10.DAT";
    k.make(path);
    int yields = 0;
    std::vector<std::string> notes;
    RetryPolicy policy{[&] { ++yields; }, 60000, 1,
                       [&](std::string_view note) { notes.emplace_back(note); }};
    File file;
    // The code is the same as for a file held by another node, so only LastDenial tells the two
    // apart and decides whether waiting makes sense.
    EXPECT_EQ(OpenWithRetry(path, kExclusive, &file, policy), platform::kDosAccessDenied);
    EXPECT_EQ(file.LastDenial(), k.denial);
    EXPECT_EQ(yields, 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(std::string("(") + platform::DenialText(k.denial) + "), not waited on"),
              std::string::npos)
        << notes[0];
  }
}

}  // namespace
}  // namespace veldc::door
