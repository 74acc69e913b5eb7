// Where an Ezycom area's files are, what Open creates, and what it refuses.

#include <filesystem>

#include "ezycom_fixture.h"
#include "platform/dos_error.h"
#include "poster/bases/ezycom_snapshot.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using EzycomOpenTest = EzycomFixture;

TEST_F(EzycomOpenTest, AreaNumbersChooseTheSubdirectoryAndThreeDigitNames) {
  struct Case {
    int area;
    const char* header;
    const char* text;
  };
  // A subdirectory serves a hundred areas, numbered (area - 1) / 100 + 1. Areas 100 and 101 sit on
  // either side of a border: 99 / 100 + 1 is 1, 100 / 100 + 1 is 2. Area 999 gives 10.
  const Case cases[] = {{7, "AREA1/msgh007.bbs", "AREA1/msgt007.bbs"},
                        {100, "AREA1/msgh100.bbs", "AREA1/msgt100.bbs"},
                        {101, "AREA2/msgh101.bbs", "AREA2/msgt101.bbs"},
                        {999, "AREA10/msgh999.bbs", "AREA10/msgt999.bbs"}};
  // The fixture makes just AREA1 and AREA2, and Open does not create a subdirectory.
  fs::create_directory(dir / "AREA10");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    auto area = Opened(c.area);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->HeaderPath(), dir / c.header);
    EXPECT_EQ(area->TextPath(), dir / c.text);
    EXPECT_EQ(area->GetBoard(), c.area);
    EXPECT_TRUE(fs::is_regular_file(dir / c.header));
    EXPECT_TRUE(fs::is_regular_file(dir / c.text));
    EXPECT_EQ(area->Close(), 0);
  }
}

TEST_F(EzycomOpenTest, OpeningAMissingAreaCreatesItsFilesAndTheSharedOnes) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  EXPECT_EQ(Bytes("AREA1/msgh007.bbs"), "");
  EXPECT_EQ(Bytes("AREA1/msgt007.bbs"), "");
  EXPECT_EQ(Bytes("msgfast.bbs"), "");
  EXPECT_EQ(Bytes("msgexprt.bbs"), std::string(1024, '\0'));
  // The counts are 16-bit words with area 7's at (7 - 1) * 2 = 12, so a new file of zeros means no
  // messages anywhere.
  EXPECT_EQ(Bytes("msgcount.bbs"), std::string(2048, '\0'));
  EXPECT_EQ(area->GetHighNumber(), 0);
  EXPECT_EQ(area->CountMessages(), 0);
  // Nothing else: no temporary file was left behind.
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) entries += e.is_regular_file();
  // These are the three shared files. The iterator does not go down into AREA1, so the area's own
  // two files are not counted.
  EXPECT_EQ(entries, 3u);
}

TEST_F(EzycomOpenTest, ExistsTellsAPostedAreaFromAMissingOneAndCreatesNothing) {
  auto opened = Opened(7);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Close(), 0);
  struct Case {
    int area;
    bool exists;
  } cases[] = {{7, true}, {8, false}, {107, false}, {0, false}, {1007, false}};
  // A new area object is asked for each number, so the answer comes from the disk and not from an
  // earlier Open. Area 107 has its subdirectory, AREA2, but no files; 0 and 1007 are out of range.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(Area(c.area)->Exists(), c.exists);
  }
  EXPECT_FALSE(fs::exists(dir / "AREA1/msgh008.bbs"));
  EXPECT_FALSE(fs::exists(dir / "AREA2/msgh107.bbs"));
  // Half an area is not one, nor an area whose base lost a shared file.
  for (const char* name : {"AREA1/msgt007.bbs", "msgfast.bbs", "msgexprt.bbs", "msgcount.bbs"}) {
    SCOPED_TRACE(name);
    const std::string kept = Bytes(name);
    fs::remove(dir / name);
    EXPECT_FALSE(Area(7)->Exists());
    // Putting the content back leaves one file missing per turn, and the check after it proves
    // that the loss of that file alone made the area vanish.
    testing::WriteFile(dir / name, kept);
    EXPECT_TRUE(Area(7)->Exists());
  }
}

TEST_F(EzycomOpenTest, AreasOutsideOneTo999AreRefusedWithTheirOwnCode) {
  // AREA11 is where the subdirectory rule would put 1007, since 1006 / 100 + 1 is 11. With it
  // present, the refusal must come from the range check and not from a missing path.
  fs::create_directory(dir / "AREA11");
  for (int number : {0, 1000, 1007, 9999}) {
    SCOPED_TRACE(number);
    auto area = Area(number);
    EXPECT_EQ(area->Open(), kEzycomBadArea);
    EXPECT_EQ(area->Create(0, 0), kEzycomBadArea);
  }
  auto negative = EzycomArea::Make();
  // The number takes the first four characters of a location, so a sign fits there and has to be
  // refused too.
  negative->SetLocation("-001" + dir.str() + "/");
  EXPECT_EQ(negative->Open(), kEzycomBadArea);
  // The range is checked before anything is created: neither area files nor shared ones may
  // appear.
  EXPECT_TRUE(fs::is_empty(dir / "AREA1"));
  EXPECT_TRUE(fs::is_empty(dir / "AREA11"));
  EXPECT_FALSE(testing::Exists(dir / "msgcount.bbs"));
}

TEST_F(EzycomOpenTest, AMissingSubdirectoryIsAPathNotFound) {
  auto area = Area(250);  // AREA3 does not exist
  EXPECT_EQ(area->Open(), platform::kDosPathNotFound);
  EXPECT_FALSE(testing::Exists(dir / "AREA3"));
}

TEST_F(EzycomOpenTest, HeadersWithoutTheirTextFileAreNotOpened) {
  // 186 bytes make one whole header, so this area claims a message whose text is gone.
  testing::WriteFile(dir / "AREA1/msgh007.bbs", std::string(186, '\0'));
  auto area = Area(7);
  EXPECT_EQ(area->Open(), platform::kDosFileNotFound);
  // A new empty text file would have let new texts take the old offsets.
  EXPECT_FALSE(testing::Exists(dir / "AREA1/msgt007.bbs"));
}

// What a node creating the area has made so far (the text file comes first) is
// completed, and its text kept.
TEST_F(EzycomOpenTest, ATextFileWithoutItsHeaderFileIsCompletedIntoAnArea) {
  testing::WriteFile(dir / "AREA1/msgt007.bbs", "kept");
  auto area = Area(7);
  EXPECT_EQ(area->Open(), 0);
  EXPECT_EQ(testing::ReadFile(dir / "AREA1/msgt007.bbs"), "kept");
  EXPECT_EQ(testing::ReadFile(dir / "AREA1/msgh007.bbs"), "");
}

// Existing files are used whatever the case of their names; a second file that
// differs only in case is never made.
TEST_F(EzycomOpenTest, ExistingFilesAreFoundInAnyCase) {
  // Every spelling gets its own base directory, so no file from an earlier turn can be the one
  // found.
  for (const char* fast : {"MSGFAST.BBS", "MsgFast.Bbs", "Msgfast.Bbs"}) {
    SCOPED_TRACE(fast);
    testing::TempDir base;
    fs::create_directory(base / "Area1");
    testing::WriteFile(base / "Area1/MsgH007.BBS", "");
    testing::WriteFile(base / "Area1/MsgT007.BBS", "");
    testing::WriteFile(base / fast, "");
    testing::WriteFile(base / "MSGEXPRT.BBS", std::string(1024, '\0'));
    testing::WriteFile(base / "MSGCOUNT.BBS", std::string(2048, '\0'));
    auto area = EzycomArea::Make();
    area->SetLocation("0007" + base.str() + "/");
    ASSERT_EQ(area->Open(), 0);
    ASSERT_EQ(Post(*area, "Sysop", {"Hello"}), 0);
    EXPECT_EQ(area->Close(), 0);
    // One message adds an 8-byte entry. Finding it under the original spelling shows that the
    // existing file was written to.
    EXPECT_EQ(testing::ReadFile(base / fast).size(), 8u);
    EXPECT_EQ(U16(testing::ReadFile(base / "MSGCOUNT.BBS"), 12), 1);
    EXPECT_EQ(testing::ReadFile(base / "Area1/MsgH007.BBS").size(), 186u);
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(base.path()))
      files += e.is_regular_file();
    // Two area files and three shared ones; this iterator does descend into Area1, so a twin
    // differing in case would make it six.
    EXPECT_EQ(files, 5u);
  }
}

TEST_F(EzycomOpenTest, CreateOnAnExistingAreaKeepsItsMessages) {
  auto area = Opened(7);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", {"Kept"}), 0);
  EXPECT_EQ(area->Create(0, 0), 0);
  EXPECT_EQ(area->Close(), 0);
  std::vector<EzycomMessage> messages;
  ASSERT_TRUE(ReadEzycomArea(Location(7), &messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Kept\r");
  // Create must neither reset the area's count nor add to it.
  EXPECT_EQ(U16(Bytes("msgcount.bbs"), 12), 1);
}

}  // namespace
}  // namespace veldc::poster
