// Opening, creating and refusing Hudson bases.

#include <filesystem>
#include <set>

#include "hudson_fixture.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

// Names are returned exactly as stored, without folding case, and in a set, so a test can compare
// the whole directory at once: an extra file, or a second copy in another case, fails the
// comparison as surely as a missing one.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

using HudsonOpenTest = HudsonFixture;

TEST_F(HudsonOpenTest, AMissingBaseIsCreatedInLowerCase) {
  auto area = Opened(1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"msginfo.bbs", "msgidx.bbs", "msgtoidx.bbs",
                                                      "msghdr.bbs", "msgtxt.bbs"}));
  std::string info = Bytes("msginfo.bbs");
  // 406 bytes are three 16-bit counters (6 bytes) followed by one 16-bit count for each of 200
  // boards (400 bytes).
  ASSERT_EQ(info.size(), 406u);
  // A lowest number above the highest is how an empty base looks. The first message then gets
  // highest + 1, which is 1.
  EXPECT_EQ(U16(info, 0), 1);  // lowest
  EXPECT_EQ(U16(info, 2), 0);  // highest
  EXPECT_EQ(U16(info, 4), 0);  // total
  EXPECT_EQ(info.substr(6), std::string(400, '\0'));
  for (const char* name : {"msgidx.bbs", "msgtoidx.bbs", "msghdr.bbs", "msgtxt.bbs"})
    EXPECT_EQ(Bytes(name), "") << name;
  EXPECT_TRUE(area->Exists());
  EXPECT_EQ(area->CheckBase(), HudsonBaseState::kComplete);
}

TEST_F(HudsonOpenTest, ExistingFilesAreUsedInAnyCase) {
  {
    auto area = Opened(1);
    ASSERT_EQ(Post(*area, "Bob", {"first"}), 0);
    // The area is closed before the renames, so the second Open has to find the files by name
    // again.
    area->Close();
  }
  for (const char* name :
       {"msginfo.bbs", "msgidx.bbs", "msgtoidx.bbs", "msghdr.bbs", "msgtxt.bbs"}) {
    std::string upper = name;
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::rename(dir / name, dir / upper);
  }
  auto area = Opened(1);
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(Post(*area, "Bob", {"second"}), 0);
  // Exactly these five names: had the driver looked for lower case only, a second set of files
  // would stand beside them on a case-sensitive file system.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS",
                                                      "MSGHDR.BBS", "MSGTXT.BBS"}));
  EXPECT_EQ(U16(Bytes("MSGINFO.BBS"), 2), 2);
  // A header is 187 bytes, so both messages went into the same renamed file.
  EXPECT_EQ(Bytes("MSGHDR.BBS").size(), 2 * 187u);
}

TEST_F(HudsonOpenTest, BoardsOutsideTheCounterRecordAreRefused) {
  // The location starts with three digits for the board. 000 and 201 lie just outside the 200
  // counts of the counter record, and "abc" is no number at all.
  for (const std::string& location : {Location(0), Location(201), "abc" + dir.str()}) {
    auto area = HudsonArea::Make();
    area->SetLocation(location);
    EXPECT_EQ(area->Open(), kHudsonBadBoard) << location;
  }
  EXPECT_TRUE(Names(dir.path()).empty());  // nothing was created or touched
  // Board 200 is the last one that fits: its count sits at 6 + 2 * 199 = 404, the final two bytes
  // of the 406.
  auto area = Area(200);
  EXPECT_EQ(area->Open(), 0);
}

TEST_F(HudsonOpenTest, BasesWithFilesMissingAreRefusedAndLeftAlone) {
  const std::string info406(406, '\0');
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;
  } cases[] = {
      {"MSGINFO.BBS alone", {{"MSGINFO.BBS", info406}}},
      {"no MSGHDR.BBS",
       {{"MSGINFO.BBS", info406}, {"MSGIDX.BBS", ""}, {"MSGTOIDX.BBS", ""}, {"MSGTXT.BBS", ""}}},
      {"short MSGINFO.BBS",
       {{"MSGINFO.BBS", std::string(405, '\0')},
        {"MSGIDX.BBS", ""},
        {"MSGTOIDX.BBS", ""},
        {"MSGHDR.BBS", ""},
        {"MSGTXT.BBS", ""}}},
      {"long MSGINFO.BBS",
       {{"MSGINFO.BBS", info406 + std::string(1, '\0')},
        {"MSGIDX.BBS", ""},
        {"MSGTOIDX.BBS", ""},
        {"MSGHDR.BBS", ""},
        {"MSGTXT.BBS", ""}}},
      {"no MSGINFO.BBS", {{"MSGHDR.BBS", std::string(187, '\0')}, {"MSGTXT.BBS", ""}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, since files left by an earlier case would change which
    // ones are missing.
    testing::TempDir base;
    for (const auto& [name, bytes] : c.files) testing::WriteFile(base / name, bytes);
    auto area = HudsonArea::Make();
    area->SetLocation("001" + base.str());
    EXPECT_EQ(area->Open(), kHudsonInconsistent) << c.what;
    std::set<std::string> expected;
    for (const auto& f : c.files) expected.insert(f.first);
    EXPECT_EQ(Names(base.path()), expected) << c.what;
    // The contents are compared as well as the names, so a refused Open may neither add a file nor
    // resize or rewrite one.
    for (const auto& [name, bytes] : c.files)
      EXPECT_EQ(testing::ReadFile(base / name), bytes) << c.what;
  }
}

// Counts the waits of the retrying helpers and runs a step of "another node" at one.
class NodeAtWait {
 public:
  // scoped_ is built before the other members, so Make may only store the pointer and not use the
  // object yet. The installed hook keeps that pointer, so the object has to stay where it is while
  // its settings are in force.
  NodeAtWait(int atWait, std::function<void()> step)
      : scoped_(Make(this)), at_(atWait), step_(std::move(step)) {}
  int waits() const { return waits_; }

 private:
  static PosterSettings Make(NodeAtWait* self) {
    PosterSettings s;
    // These settings are built from defaults and carry nothing over from the fixture, so
    // committing has to be switched off again.
    s.commitAfterSave = false;
    s.wait = [self](int) {
      // The count is raised before the comparison, so the first wait is number 1. The step runs at
      // one wait only, and with -1 it never runs.
      if (++self->waits_ == self->at_) self->step_();
    };
    return s;
  }
  ScopedPosterSettings scoped_;
  int at_;
  std::function<void()> step_;
  int waits_ = 0;
};

TEST_F(HudsonOpenTest, ABaseCaughtInTheMiddleOfASaveIsCheckedAgainUnderTheLock) {
  {
    auto area = Opened(1);
    ASSERT_EQ(Post(*area, "Bob", {"one"}), 0);
  }
  // Another node holds the writers' lock and has appended its header so far.
  platform::File node;
  ASSERT_EQ(node.Open(dir / "msginfo.bbs", platform::OpenModeFromDos(0x42)), 0);
  // The lock covers the two bytes just behind the 406-byte record, so holding it does not cover
  // the counters themselves.
  ASSERT_EQ(node.LockRegion(406, 2), 0);
  testing::WriteFile(dir / "msghdr.bbs", Bytes("msghdr.bbs") + std::string(187, '\0'));
  auto area = Area(1);
  // Two headers now stand against one record in each index, which is what an unlocked look at the
  // base sees in mid-save.
  ASSERT_EQ(area->CheckBase(), HudsonBaseState::kInconsistent);

  // At the third wait the other node appends its index record (3 bytes) and addressee record (36
  // bytes), bringing all three files to two records. It unlocks last, so whoever takes the lock
  // next finds them matching.
  NodeAtWait finish(3, [&] {
    testing::WriteFile(dir / "msgidx.bbs", Bytes("msgidx.bbs") + std::string(3, '\0'));
    testing::WriteFile(dir / "msgtoidx.bbs", Bytes("msgtoidx.bbs") + std::string(36, '\0'));
    node.UnlockRegion(406, 2);
  });
  EXPECT_EQ(area->Open(), 0);
  // Exactly three waits: Open went on as soon as the lock was free and did not refuse the base on
  // its first, unlocked impression.
  EXPECT_EQ(finish.waits(), 3);
}

TEST_F(HudsonOpenTest, AHeaderAKilledWriterLeftIsCutUnderTheLock) {
  {
    auto area = Opened(1);
    ASSERT_EQ(Post(*area, "Bob", {"one"}), 0);
  }
  // The header file now has 2 * 187 = 374 bytes while the indexes and counters still know one
  // message. Open has to bring it back to 187.
  testing::WriteFile(dir / "msghdr.bbs", Bytes("msghdr.bbs") + std::string(187, '\0'));
  NodeAtWait never(-1, [] {});
  auto area = Area(1);
  EXPECT_EQ(area->Open(), 0);
  EXPECT_EQ(never.waits(), 0);  // nobody held the lock
  EXPECT_EQ(Bytes("msghdr.bbs").size(), 187u);
  EXPECT_EQ(area->CheckBase(), HudsonBaseState::kComplete);
  // The lock was given back.
  platform::File other;
  ASSERT_EQ(other.Open(dir / "msginfo.bbs", platform::OpenModeFromDos(0x42)), 0);
  // The area is still open here, so this shows that Open itself released the lock and did not
  // leave that to Close.
  EXPECT_EQ(other.LockRegion(406, 2), 0);
}

TEST_F(HudsonOpenTest, ABaseAnotherNodeIsCreatingIsNotCreatedTwice) {
  // The other node has created MSGINFO.BBS and holds the lock while it writes the rest.
  platform::File node;
  ASSERT_EQ(
      node.Open(dir / "msginfo.bbs", {platform::Access::kReadWrite, platform::Share::kDenyNone,
                                      platform::Create::kIfMissing}),
      0);
  // At this point the counter file exists but is empty. Only the lock tells a creation under way
  // from an empty file left behind, the case of AnEmptyCounterFileLeftAloneIsCompletedIntoABase.
  ASSERT_EQ(node.LockRegion(406, 2), 0);
  NodeAtWait create(2, [&] {
    std::string info(406, '\0');
    info[0] = 1;
    info[2] = 9;  // a highest number that shows whose base this is
    ASSERT_EQ(node.Write(info.data(), info.size()), 0);
    for (const char* name : {"msgidx.bbs", "msgtoidx.bbs", "msghdr.bbs", "msgtxt.bbs"})
      testing::WriteFile(dir / name, "");
    // Unlocking comes after the last file is written, so the waiting Open finds a whole base.
    node.UnlockRegion(406, 2);
  });
  auto area = Area(1);
  ASSERT_EQ(area->Open(), 0);
  // A base created a second time would have reset the highest number to 0. With 9 kept, the next
  // post becomes 10.
  EXPECT_EQ(area->GetHighNumber(), 9);
  ASSERT_EQ(Post(*area, "Bob", {"x"}), 0);
  EXPECT_EQ(U16(Bytes("msginfo.bbs"), 2), 10);
}

TEST_F(HudsonOpenTest, AnEmptyCounterFileLeftAloneIsCompletedIntoABase) {
  // A counter file of zero bytes counts as a creation that never got going and is completed,
  // whereas one of 405, 407 or a lone 406 bytes is refused.
  testing::WriteFile(dir / "msginfo.bbs", "");
  auto area = Opened(1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(Bytes("msginfo.bbs").size(), 406u);
  EXPECT_EQ(Post(*area, "Bob", {"x"}), 0);
}

TEST_F(HudsonOpenTest, CreateEmptiesABaseAndCloseIsHarmlessTwice) {
  auto area = Opened(1);
  ASSERT_EQ(Post(*area, "Bob", {"x"}), 0);
  EXPECT_EQ(area->Close(), 0);
  EXPECT_EQ(area->Close(), 0);
  // Create is called on a closed area whose base holds a message; it empties the files and sets
  // the highest number back to 0.
  EXPECT_EQ(area->Create(100, 100), 0);
  EXPECT_EQ(Bytes("msghdr.bbs"), "");
  EXPECT_EQ(U16(Bytes("msginfo.bbs"), 2), 0);
  EXPECT_EQ(area->IndexRecordCount(), 0u);
  EXPECT_EQ(HudsonArea::Make()->IndexRecordCount(), 0u);  // no location yet
}

TEST_F(HudsonOpenTest, AMissingDirectoryFailsWithTheDosCode) {
  auto area = HudsonArea::Make();
  area->SetLocation("001" + dir.str() + "/no/such/");
  // Open creates missing files but not missing directories; the caller gets the DOS error code
  // unchanged.
  EXPECT_EQ(area->Open(), platform::kDosPathNotFound);
  EXPECT_FALSE(area->Exists());
}

}  // namespace
}  // namespace veldc::poster
