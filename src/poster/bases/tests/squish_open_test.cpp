// Locating, creating and opening Squish bases.

#include <filesystem>

#include "platform/dos_error.h"
#include "squish_fixture.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using namespace squish;
using SquishOpenTest = SquishFixture;

TEST_F(SquishOpenTest, CreateWritesAnEmptyBaseAndNeverOverwritesOne) {
  auto area = Area();
  EXPECT_FALSE(area->Exists());
  ASSERT_EQ(area->Create(200, 14), 0);
  EXPECT_TRUE(area->Exists());
  const std::string sqd = Bytes("sqd");
  ASSERT_EQ(sqd.size(), 256u);
  EXPECT_EQ(U16(sqd, kBhLength), 256);
  EXPECT_EQ(U32(sqd, kBhNumMsgs), 0u);
  EXPECT_EQ(U32(sqd, kBhNextUid), 1u);
  // One character more than the name is compared, so the NUL that ends it is checked too.
  EXPECT_EQ(sqd.substr(kBhBaseName, Location().size() + 1), Location() + std::string(1, '\0'));
  EXPECT_EQ(U32(sqd, kBhEndFrame), 256u);
  EXPECT_EQ(U32(sqd, kBhMaxMsgs), 200u);
  EXPECT_EQ(U16(sqd, kBhKeepDays), 14);
  EXPECT_EQ(U16(sqd, kBhFrameHeaderSize), 28);
  EXPECT_EQ(Bytes("sqi"), "");
  EXPECT_EQ(Bytes("sql"), "");

  ASSERT_EQ(area->Open(), 0);
  // Two different refusals: an area that is open answers with its own code, and once closed it is
  // the existing files that give the DOS error. The count of 1 at the end shows the posted message
  // survived both.
  EXPECT_EQ(area->Create(0, 0), kSquishCreateOpen);
  ASSERT_EQ(Post(*area, "All"), 0);
  area->Close();
  EXPECT_EQ(area->Create(0, 0), platform::kDosFileExists);
  EXPECT_EQ(area->CountMessages(), 1);
}

// Adds one file at a time, so each Open gets one step further. An empty index is accepted, as the
// error then moves on to the missing data file.
TEST_F(SquishOpenTest, OpenNeedsTheIndexFirstThenTheDataFile) {
  auto area = Area();
  EXPECT_EQ(area->Open(), kSquishNoIndexFile);
  testing::WriteFile(Location() + ".sqi", "");
  EXPECT_EQ(area->Open(), platform::kDosFileNotFound);
  testing::WriteFile(Location() + ".sqd", std::string(1, '\0'));
  EXPECT_EQ(area->Open(), kShortRead);  // not even the header length
}

// A stored length of 0 is read as 256, and 256, 300 and 356 are taken as they are. 357 and 100 are
// refused, and their firstFrame of 0 is only a filler.
TEST_F(SquishOpenTest, TheHeaderLengthDecidesWhatIsReadAndWhereFramesStart) {
  struct Case {
    uint16_t stored;
    uint16_t result;
    uint32_t firstFrame;  // where the first message goes
  } cases[] = {{0, 0, 256},
               {256, 0, 256},
               {300, 0, 300},
               {356, 0, 356},
               {357, kSquishBadHeader, 0},
               {100, kSquishBadHeader, 0}};
  for (const Case& c : cases) {
    testing::TempDir base;
    const std::string location = base / "area";
    auto area = SquishArea::Make();
    area->SetLocation(location);
    ASSERT_EQ(area->Create(0, 0), 0);
    std::string sqd = testing::ReadFile(location + ".sqd");
    // The file is padded to the stored length and the end of frames moved to match, so that the
    // length field is the only thing under test. For 300 the two length bytes are 2C 01, and the
    // first message must then land at offset 300.
    sqd.resize(std::max<size_t>(256, c.stored), '\0');
    sqd[0] = static_cast<char>(c.stored & 0xFF);
    sqd[1] = static_cast<char>(c.stored >> 8);
    const uint32_t end = c.firstFrame == 0 ? 256 : c.firstFrame;
    for (int i = 0; i < 4; ++i) sqd[kBhEndFrame + i] = static_cast<char>(end >> (8 * i));
    testing::WriteFile(location + ".sqd", sqd);
    ASSERT_EQ(area->Open(), c.result) << c.stored;
    if (c.result != 0) continue;
    // This is a free function, not a member of the area: opening a base sets the length for the
    // whole program.
    EXPECT_EQ(ProgramHeaderLength(), c.stored == 0 ? 256 : c.stored);
    ASSERT_EQ(Post(*area, "All"), 0) << c.stored;
    EXPECT_EQ(area->CurrentFrameOffset(), c.firstFrame);
    const std::string after = testing::ReadFile(location + ".sqd");
    EXPECT_EQ(U16(after, 0), c.stored);  // the length field is kept as it was
    EXPECT_EQ(CheckSquishBase(location), "") << c.stored;
    area->Close();
  }
}

TEST_F(SquishOpenTest, AStoredFrameHeaderSizePlacesTheMessageHeaderAndIsTheProgramsFromThen) {
  {
    // The block ends this area before the file is patched behind its back.
    auto area = Area();
    ASSERT_EQ(area->Create(0, 0), 0);
  }
  SetU16("sqd", kBhFrameHeaderSize, 32);
  auto area = Opened();
  EXPECT_EQ(ProgramFrameHeaderSize(), 32);
  ASSERT_EQ(Post(*area, "Bob", {"hi"}), 0);
  const std::string sqd = Bytes("sqd");
  // The message header moves from 28 to 32 bytes after the frame start, and the four bytes in
  // between are written as zeros.
  EXPECT_EQ(sqd.substr(256 + 28, 4), std::string(4, '\0'));
  EXPECT_EQ(sqd.substr(256 + 32 + kMhTo, 4), std::string("Bob\0", 4));
  // The frame starts at 256 and takes 32 bytes of frame header, 238 before the text, and 4 for
  // "hi", its carriage return and the NUL: 530 in all.
  EXPECT_EQ(U32(sqd, kBhEndFrame), 256u + 32 + 238 + 4);
  EXPECT_EQ(CheckSquishBase(Location()), "");
  EXPECT_EQ(Messages()[0].text, "hi\r");

  // A base created now gets the program's size.
  testing::TempDir other;
  auto created = SquishArea::Make();
  created->SetLocation(other / "new");
  ASSERT_EQ(created->Create(0, 0), 0);
  EXPECT_EQ(U16(testing::ReadFile(other / "new.sqd"), kBhFrameHeaderSize), 32);
  // Back to the usual one for the rest of the program.
  SetU16("sqd", kBhFrameHeaderSize, 0);
  // A stored size of 0 is read as 28 on opening. Without this step the 32 would stay in force, and
  // a later test that expects 28 in a new base would fail.
  auto again = Opened();
  EXPECT_EQ(ProgramFrameHeaderSize(), 28);
}

// The dot in the directory name msg.d must survive, with or without an extension on the file name
// itself. A wildcard extension such as .SQ? is cut off as well.
TEST_F(SquishOpenTest, TheLocationLosesOnlyItsNamesExtension) {
  fs::create_directory(dir / "msg.d");
  struct Case {
    std::string given, location;
  } cases[] = {
      {dir / "msg.d/general", dir / "msg.d/general"},
      {dir / "msg.d/general.sqd", dir / "msg.d/general"},
      {dir / "GENERAL.SQ?", dir / "GENERAL"},
  };
  for (const Case& c : cases) {
    auto area = SquishArea::Make();
    area->SetLocation(c.given);
    EXPECT_EQ(area->Location(), c.location) << c.given;
  }
  // A relative location is resolved when it is set, so moving back to the saved directory before
  // the check must not change it. The current directory belongs to the whole process, so it has to
  // be restored for the other tests.
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  auto relative = SquishArea::Make();
  relative->SetLocation("msg.d/general");
  fs::current_path(saved);
  EXPECT_EQ(relative->Location(), dir / "msg.d/general");
}

TEST_F(SquishOpenTest, FilesWrittenInUpperCaseAreFoundAndNewOnesAreLowerCase) {
  auto area = Created();
  ASSERT_EQ(Post(*area, "All"), 0);
  area->Close();
  // One file gets only its extension in upper case, the other its whole name, so both spellings
  // are tried. The area was closed first, and the last-read file is removed so that SetLastRead
  // has to make a new one.
  fs::rename(Location() + ".sqd", dir / "area.SQD");
  fs::rename(Location() + ".sqi", dir / "AREA.SQI");
  fs::remove(Location() + ".sql");
  area = Opened();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(Post(*area, "All"), 0);
  area->SetLastRead(2, 7);
  EXPECT_TRUE(testing::Exists(dir / "area.sql"));
  // The snapshot reader is given the lower-case location too, so this also shows that it finds the
  // renamed files.
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(area->CountMessages(), 2);
}

}  // namespace
}  // namespace veldc::poster
