// The number a post records for the next one stands only while the directory is as
// that post left it; any other change, or a record that cannot be trusted, means a
// listing, and a number found taken means one too.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "fido_fixture.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_identity.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

class FidoHighestTest : public FidoFixture {
 protected:
  FidoHighestTest() : saved_(platform::GetEnv("XDG_CACHE_HOME")) {
    platform::SetEnv("XDG_CACHE_HOME", cache.str());
  }
  ~FidoHighestTest() override {
    if (saved_) {
      platform::SetEnv("XDG_CACHE_HOME", *saved_);
    } else {
      platform::UnsetEnv("XDG_CACHE_HOME");
    }
  }

  std::string RecordFile() const { return cache / (std::string("veldchit/") + fido::kHighestFile); }

  // The record in the slot of the directory `of`; nothing when there is no valid one.
  std::optional<fido::HighestRecord> Recorded(const std::string& of) const {
    const std::string bytes = testing::ReadFile(RecordFile());
    const size_t offset = fido::HighestSlotOffset(platform::StampOf(of));
    fido::HighestRecord record;
    if (bytes.size() < offset + fido::kHighestRecordSize ||
        !fido::DecodeHighestRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + offset,
                                   &record))
      return std::nullopt;
    return record;
  }

  // Puts a record into the slot of this directory, as a post would have left it.
  void WriteRecord(int32_t highest, const platform::ChangeStamp& stamp, int64_t listedAt) const {
    std::string bytes = testing::ReadFile(RecordFile());
    const size_t offset = fido::HighestSlotOffset(platform::StampOf(dir.str()));
    bytes.resize(std::max(bytes.size(), offset + fido::kHighestRecordSize));
    fido::HighestRecord record;
    record.directory = stamp;
    record.highest = highest;
    record.listedAt = listedAt;
    fido::EncodeHighestRecord(record, reinterpret_cast<uint8_t*>(bytes.data()) + offset);
    testing::WriteFile(RecordFile(), bytes);
  }

  // Skips the test where the host cannot prove a directory unchanged: a file system
  // without usable times, or a host whose touch does not use the file system's clock.
  bool HostRecords() const {
    testing::WriteFile(cache / "probe", "");
    return platform::StampOf(dir.str()).valid && platform::TouchFile(cache / "probe") == 0;
  }

  // The number the next post through a fresh area takes.
  int32_t NextNumber() const {
    auto area = Area();
    EXPECT_EQ(Post(*area, {"Next"}), 0);
    return area->GetNumber();
  }

  testing::TempDir cache;

 private:
  std::optional<std::string> saved_;
};

TEST_F(FidoHighestTest, ASaveRecordsItsNumberWithTheDirectoryAsItLeftIt) {
  if (!HostRecords()) GTEST_SKIP() << "this host cannot prove a directory unchanged";
  ASSERT_EQ(NextNumber(), 2);
  std::optional<fido::HighestRecord> record = Recorded(dir.str());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->highest, 2);
  EXPECT_TRUE(platform::SameStamp(record->directory, platform::StampOf(dir.str())));
  // The record is no file of the area.
  EXPECT_EQ(Names(), std::vector<std::string>{"2.msg"});

  // A killed composer's file too young to sweep leaves no record behind: the next post
  // must list to sweep it later.
  Put("0000ABCD", "left");
  ASSERT_EQ(NextNumber(), 3);
  record = Recorded(dir.str());
  EXPECT_FALSE(record && platform::SameStamp(record->directory, platform::StampOf(dir.str())));
  EXPECT_TRUE(testing::Exists(dir / "0000ABCD"));
}

TEST_F(FidoHighestTest, OnlyAnUnchangedDirectoryAndASoundRecordSpareTheListing) {
  if (!HostRecords()) GTEST_SKIP() << "this host cannot prove a directory unchanged";
  const int64_t now = platform::UnixTimeNow();
  // Each case starts from 2.msg, saved and recorded; a record claiming 20 shows whether
  // it was believed (21) or the directory was listed.
  struct Case {
    const char* what;
    std::function<void()> change;
    int32_t next;
  } cases[] = {
      {"unchanged, the record believed",
       [&] { WriteRecord(20, platform::StampOf(dir.str()), now); }, 21},
      {"another program created a message",
       [&] {
         const platform::ChangeStamp before = platform::StampOf(dir.str());
         Put("9.msg", "");
         WriteRecord(20, before, now);
       },
       10},
      {"another program deleted the highest",
       [&] {
         const platform::ChangeStamp before = platform::StampOf(dir.str());
         fs::remove(dir / "2.msg");
         WriteRecord(20, before, now);
       },
       2},
      {"another program renumbered",
       [&] {
         const platform::ChangeStamp before = platform::StampOf(dir.str());
         fs::rename(dir / "2.msg", dir / "5.msg");
         WriteRecord(20, before, now);
       },
       6},
      {"the record file is missing", [&] { fs::remove(RecordFile()); }, 3},
      {"the record is damaged",
       [&] {
         WriteRecord(20, platform::StampOf(dir.str()), now);
         std::string bytes = testing::ReadFile(RecordFile());
         bytes[fido::HighestSlotOffset(platform::StampOf(dir.str())) + 48] ^= 0x01;
         testing::WriteFile(RecordFile(), bytes);
       },
       3},
      {"the record is cut short",
       [&] {
         WriteRecord(20, platform::StampOf(dir.str()), now);
         fs::resize_file(RecordFile(), fido::HighestSlotOffset(platform::StampOf(dir.str())) + 10);
       },
       3},
      {"the record is another directory's",
       [&] {
         testing::TempDir other;
         WriteRecord(20, platform::StampOf(other.str()), now);
       },
       3},
      {"the record names no possible number",
       [&] { WriteRecord(70000, platform::StampOf(dir.str()), now); }, 3},
      {"the listing behind the record is too old",
       [&] { WriteRecord(20, platform::StampOf(dir.str()), now - fido::kHighestTrustSeconds); }, 3},
      {"the listing time is ahead of the clock",
       [&] { WriteRecord(20, platform::StampOf(dir.str()), now + 3600); }, 3},
      // Two writers got in after the recording post's rename but before it looked at the
      // directory, so the times match: the taken number sends the post to a listing.
      {"other writers raced the recording post",
       [&] {
         Put("3.msg", "");
         Put("7.msg", "");
         WriteRecord(2, platform::StampOf(dir.str()), now);
       },
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    fs::remove(RecordFile());
    ASSERT_EQ(NextNumber(), 2);
    ASSERT_TRUE(Recorded(dir.str()).has_value());
    c.change();
    EXPECT_EQ(NextNumber(), c.next);
  }
}

TEST_F(FidoHighestTest, AChangeBetweenTwoPostsOfOneRunLeavesNoRecordBehind) {
  if (!HostRecords()) GTEST_SKIP() << "this host cannot prove a directory unchanged";
  auto area = Area();
  ASSERT_EQ(Post(*area, {"First"}), 0);
  // The run goes on with the number it knows, as it always did; what it knows no longer
  // covers the directory, so it must not be handed on.
  Put("9.msg", "");
  ASSERT_EQ(Post(*area, {"Second"}), 0);
  EXPECT_EQ(area->GetNumber(), 3);
  EXPECT_EQ(NextNumber(), 10);
  // Posts through one area with nothing else in between keep the record up to date.
  auto next = Area();
  ASSERT_EQ(Post(*next, {"Third"}), 0);
  ASSERT_EQ(Post(*next, {"Fourth"}), 0);
  ASSERT_EQ(next->GetNumber(), 12);
  std::optional<fido::HighestRecord> record = Recorded(dir.str());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->highest, 12);
  EXPECT_TRUE(platform::SameStamp(record->directory, platform::StampOf(dir.str())));
}

}  // namespace
}  // namespace veldc::poster
