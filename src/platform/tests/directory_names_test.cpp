/*
 * Looks names up without regard to case in directories that change between lookups. The first test
 * covers the found, missing, ambiguous and unreadable results, the second that an earlier listing
 * never hides a name added since or keeps one removed since.
 */
#include "platform/directory_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "test_support.h"

namespace veldc::platform {
namespace {

using testing::TempDir;

TEST(DirectoryNamesTest, ANameIsFoundInAnyCaseAndTwoSpellingsAreAmbiguous) {
  TempDir dir;
  testing::WriteFile(dir / "Msg.Jhr", "");
  testing::WriteFile(dir / "OTHER", "");
  const CaseFoldLookup found = FindIgnoringCase(dir.str(), "MSG.JHR");
  EXPECT_EQ(found.kind, CaseFoldLookup::kFound);
  EXPECT_EQ(found.name, "Msg.Jhr");
  EXPECT_EQ(FindIgnoringCase(dir.str(), "MSG.JDX").kind, CaseFoldLookup::kMissing);
  // The two spellings can stand side by side only where the file system tells case apart;
  // elsewhere this would overwrite the first file.
  testing::WriteFile(dir / "msg.jhr", "");
  const CaseFoldLookup both = FindIgnoringCase(dir.str(), "MSG.JHR");
  EXPECT_EQ(both.kind, CaseFoldLookup::kAmbiguous);
  EXPECT_NE(both.name, both.other);
  EXPECT_EQ(FindIgnoringCase(dir / "none", "X").kind, CaseFoldLookup::kUnreadable);
}

// Every change right after a reading is seen, however close it follows; and a kept
// listing of a directory that had settled gives way to what changed in it since.
TEST(DirectoryNamesTest, WhatChangesInTheDirectoryIsSeenAtTheNextLookup) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) {
    testing::WriteFile(dir / name, "");
    const std::string upper(1, static_cast<char>(name[0] - 'a' + 'A'));
    EXPECT_EQ(FindIgnoringCase(dir.str(), upper).name, name);
    // Also reads the directory just before the next round adds a file to it.
    EXPECT_EQ(FindIgnoringCase(dir.str(), "D").kind, CaseFoldLookup::kMissing);
  }
  std::filesystem::create_directories(dir / "settled");
  testing::WriteFile(dir / "settled/one", "");
  // Puts the directory's last change 3.5 seconds before the next lookup, unlike in the loop above,
  // where changes and lookups follow at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_EQ(FindIgnoringCase(dir / "settled", "TWO").kind, CaseFoldLookup::kMissing);
  testing::WriteFile(dir / "settled/two", "");
  EXPECT_EQ(FindIgnoringCase(dir / "settled", "TWO").name, "two");
  // The opposite change: an outdated listing would still offer "one".
  std::filesystem::remove(dir / "settled/one");
  EXPECT_EQ(FindIgnoringCase(dir / "settled", "ONE").kind, CaseFoldLookup::kMissing);
}

}  // namespace
}  // namespace veldc::platform
