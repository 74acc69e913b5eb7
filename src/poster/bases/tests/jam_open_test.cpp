// Creating, opening and locking JAM bases.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "jam_fixture.h"
#include "platform/dos_error.h"
#include "poster/date_time.h"
#include "poster/settings.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using JamOpenTest = JamFixture;

// A missing file in an existing directory and a missing directory give different codes. The
// directory must stay empty in both cases, so a failed Open leaves no partly made base.
TEST_F(JamOpenTest, OpenOnAMissingBaseGives2AndCreatesNothing) {
  auto area = Area();
  EXPECT_FALSE(area->Exists());
  EXPECT_EQ(area->Open(), platform::kDosFileNotFound);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  area->SetLocation(dir / "no/such/dir/area");
  EXPECT_EQ(area->Open(), platform::kDosPathNotFound);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(JamOpenTest, CreateWritesAFreshBaseInLowerCase) {
  auto area = Area();
  const int32_t before = PackedToUnix(CurrentDateTime());
  ASSERT_EQ(area->Create(100, 30), 0);  // the numbers mean nothing here
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"area.jdt", "area.jdx", "area.jhr", "area.jlr"}));
  const std::string jhr = Bytes(".jhr");
  ASSERT_EQ(jhr.size(), 1024u);
  EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
  // The creation time must lie between the clock readings before and after Create; two seconds of
  // slack on each side absorb rounding.
  EXPECT_GE(U32(jhr, 4), static_cast<uint32_t>(before) - 2);
  EXPECT_LE(U32(jhr, 4), static_cast<uint32_t>(PackedToUnix(CurrentDateTime())) + 2);
  EXPECT_EQ(jhr.substr(8, 8), std::string(8, '\0'));
  // All bits set in the password field is JAM's mark for a base without a password.
  EXPECT_EQ(U32(jhr, 16), 0xFFFFFFFFu);
  // Numbering starts at 1. With no index records yet, the highest number is therefore 1 + 0 - 1 =
  // 0, as checked below.
  EXPECT_EQ(U32(jhr, 20), 1u);
  EXPECT_EQ(jhr.substr(24), std::string(1000, '\0'));
  EXPECT_TRUE(area->Exists());
  ASSERT_EQ(area->Open(), 0);
  EXPECT_EQ(area->GetHighNumber(), 0);
  EXPECT_EQ(area->CountMessages(), 0);
  EXPECT_EQ(area->GetBoard(), 0);
}

TEST_F(JamOpenTest, CreateLeavesABaseThatHoldsSomethingAlone) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All", {"kept"}), 0);
  const std::string before = Bytes(".jhr");
  // Create must refuse and leave the files as they are; emptying them would lose the stored
  // message.
  EXPECT_EQ(area->Create(0, 0), platform::kDosFileExists);
  EXPECT_EQ(Bytes(".jhr"), before);
  EXPECT_EQ(Bytes(".jdt"), "kept\r");
}

TEST_F(JamOpenTest, ExistingFilesAreFoundInAnyCase) {
  {
    // The inner scope ends the area's life before its files are renamed.
    auto area = Created();
    ASSERT_EQ(Post(*area, "All", {"upper"}), 0);
  }
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::rename(Location() + ext, dir / ("AREA" + upper));
  }
  // The location still says "area" in lower case, so finding AREA.JHR and the others depends on a
  // search that ignores case.
  auto area = Area();
  EXPECT_TRUE(area->Exists());
  ASSERT_EQ(area->Open(), 0);
  ASSERT_EQ(Post(*area, "All", {"again"}), 0);
  EXPECT_EQ(area->GetNumber(), 2);
  // The second text must be appended to the file found, not put into a new lower-case one beside
  // it, which would split the base in two.
  EXPECT_EQ(testing::ReadFile(dir / "AREA.JDT"), "upper\ragain\r");
  EXPECT_FALSE(testing::Exists(dir / "area.jdt"));
}

TEST_F(JamOpenTest, AHeaderFileWithoutABaseIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short", std::string("JAM\0", 4) + std::string(100, '\0')},
      {"not JAM", std::string(1024, 'x')},
  };
  for (const Case& c : cases) {
    testing::TempDir base;
    // The text and index files are present too, so the header file alone decides the result. The
    // short case has the right signature but 104 bytes, less than the 1024 of a full header block.
    testing::WriteFile(base / "a.jhr", c.bytes);
    testing::WriteFile(base / "a.jdt", "");
    testing::WriteFile(base / "a.jdx", "");
    auto area = JamArea::Make();
    area->SetLocation(base / "a");
    EXPECT_EQ(area->Open(), kJamNotJam) << c.what;
    // Create fills in a header file of zero length, but one with any bytes in it, JAM or not,
    // counts as existing and is refused.
    EXPECT_EQ(area->Create(0, 0), c.bytes.empty() ? 0 : platform::kDosFileExists) << c.what;
  }
}

// A base as mail editors make it has no text file until its first message: that one
// is made. With stored messages, or without an index, a missing file fails the open.
TEST_F(JamOpenTest, AMissingTextFileIsMadeOnlyForABaseWithoutMessages) {
  struct Case {
    const char* missing;
    bool withMessage;
    uint16_t open;
  } cases[] = {
      {".jdt", false, 0},
      {".jdt", true, platform::kDosFileNotFound},
      {".jdx", false, platform::kDosFileNotFound},
  };
  for (const Case& c : cases) {
    testing::TempDir base;
    auto area = JamArea::Make();
    area->SetLocation(base / "a");
    ASSERT_EQ(area->Create(0, 0), 0);
    if (c.withMessage) {
      ASSERT_EQ(area->Open(), 0);
      ASSERT_EQ(Post(*area, "All", {"kept"}), 0);
      area->Close();
    }
    fs::remove(base / (std::string("a") + c.missing));
    EXPECT_EQ(area->Open(), c.open) << c.missing << c.withMessage;
    // The missing file appears exactly when the open succeeds; a refused open must not leave an
    // empty replacement behind.
    EXPECT_EQ(testing::Exists(base / (std::string("a") + c.missing)), c.open == 0)
        << c.missing << c.withMessage;
    if (c.open != 0) continue;
    EXPECT_EQ(testing::ReadFile(base / "a.jdt"), "");
    // Making the text file must not leave the writers' lock held after Open returns.
    EXPECT_TRUE(LockIsFree(base / "a"));
    ASSERT_EQ(Post(*area, "All", {"first"}), 0);
    EXPECT_EQ(testing::ReadFile(base / "a.jdt"), "first\r");
  }
}

TEST_F(JamOpenTest, TheLocationIsCutTo124Characters) {
  auto area = Area();
  area->SetLocation(std::string(130, 'l'));
  // The cut is made when the location is set, before any file is touched: 130 characters in, 124
  // kept.
  EXPECT_EQ(area->Location(), std::string(124, 'l'));
}

TEST_F(JamOpenTest, LockReloadsTheBlockAndUnlockWritesItBack) {
  auto a = Created();
  auto b = Area();
  // b opens before a posts, so its copy of the header block is out of date on purpose.
  ASSERT_EQ(b->Open(), 0);
  ASSERT_EQ(Post(*a, "All", {"1"}), 0);
  EXPECT_EQ(b->CountMessages(), 0);  // read at Open
  ASSERT_TRUE(b->Lock());
  // Without the reload, Unlock would write b's old count of 0 over the 1 that a stored.
  EXPECT_EQ(b->CountMessages(), 1);
  EXPECT_FALSE(LockIsFree());
  {
    PosterSettings quick;
    // A wait that does nothing lets the refused Lock run through its retries at once. The inner
    // scope limits this setting to that one attempt.
    quick.wait = [](int) {};
    ScopedPosterSettings scoped(quick);
    EXPECT_FALSE(a->Lock());  // b holds it
  }
  ASSERT_TRUE(b->Unlock());
  EXPECT_TRUE(LockIsFree());
  // Unlock wrote back the reloaded block, so b still counts the message that a posted.
  EXPECT_EQ(b->GetHighNumber(), 1);
}

}  // namespace
}  // namespace veldc::poster
