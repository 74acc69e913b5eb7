/*
 * Checks the ACCESS.DAT store by opening files of different lengths, changing slots and reading
 * the raw bytes back. Open brings a short file up to ten records of 103 bytes and reports which of
 * the ten are in use; Clear, Read and Write then take a slot number that starts at 1. The tests
 * that compare bytes close the store first, while the last one keeps it open to see what others
 * can do meanwhile.
 */
#include "setup/option_store.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::setup {
namespace {

using shared::AccessOption;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

std::string Records(const std::vector<AccessOption>& options) {
  std::string bytes;
  for (const AccessOption& o : options) {
    auto image = o.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

AccessOption Named(const char* description, int32_t cost) {
  AccessOption o;
  o.Description = description;
  o.Cost = cost;
  o.NewSecurity = 30;
  return o;
}

TEST(OptionStoreTest, NewFileGetsTenEmptySlots) {
  TempDir dir;
  OptionStore store;
  std::array<bool, 10> used{};
  ASSERT_EQ(store.Open(dir / "ACCESS.DAT", &used), 0);
  store.Close();
  EXPECT_EQ(ReadFile(dir / "ACCESS.DAT"), std::string(1030, '\0'));
  for (bool u : used) EXPECT_FALSE(u);
}

// Three records are 309 bytes, so the torn case starts at 359, and both end at 1030: the 50 stray
// bytes give way to the zeros of slot 4.
TEST(OptionStoreTest, ShortFilesKeepTheirRecordsAndGainEmptyOnes) {
  struct Case {
    const char* what;
    std::string tail;  // after three whole records
  } cases[] = {{"three records", ""}, {"and a torn fourth", std::string(50, 'x')}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string three = Records({Named("One", 10), AccessOption{}, Named("Three", 30)});
    WriteFile(dir / "ACCESS.DAT", three + c.tail);
    OptionStore store;
    std::array<bool, 10> used{};
    ASSERT_EQ(store.Open(dir / "ACCESS.DAT", &used), 0) << c.what;
    store.Close();
    const std::string bytes = ReadFile(dir / "ACCESS.DAT");
    EXPECT_EQ(bytes, three + std::string(7 * 103, '\0')) << c.what;
    // The initializer leaves slots 4 to 10 false; slot 2 is a default record, which counts as
    // unused.
    EXPECT_EQ(used, (std::array<bool, 10>{true, false, true}));
  }
}

TEST(OptionStoreTest, ClearKeepsTheOtherValues) {
  TempDir dir;
  std::vector<AccessOption> twelve(12);
  twelve[0] = Named("Level 30", 10);
  twelve[11] = Named("Beyond the ten", 99);
  WriteFile(dir / "ACCESS.DAT", Records(twelve));
  OptionStore store;
  std::array<bool, 10> used{};
  ASSERT_EQ(store.Open(dir / "ACCESS.DAT", &used), 0);
  ASSERT_EQ(store.Clear(1), 0);
  AccessOption back;
  ASSERT_EQ(store.Read(1, &back), 0);
  EXPECT_FALSE(back.Used());
  EXPECT_EQ(back.Cost, 10);
  EXPECT_EQ(back.NewSecurity, 30);
  back.FlagSettings[0] = 5;
  ASSERT_EQ(store.Write(1, back), 0);
  store.Close();
  const std::string bytes = ReadFile(dir / "ACCESS.DAT");
  // Twelve records stay twelve, 12 * 103 = 1236 bytes, although used covers only ten. Slot 12
  // starts at 11 * 103 = 1133.
  ASSERT_EQ(bytes.size(), 12u * 103);
  EXPECT_EQ(bytes[0], '\0');
  EXPECT_EQ(bytes[1], '\0');
  EXPECT_EQ(bytes[65], 5);
  EXPECT_EQ(bytes.substr(11 * 103), Records({twelve[11]}));  // unseen records stay
}

// While the list is open a door still reads the options the way it does at start-up;
// a second setup cannot open them for editing.
TEST(OptionStoreTest, DoorsReadWhileTheListIsOpen) {
  TempDir dir;
  OptionStore store;
  std::array<bool, 10> used{};
  ASSERT_EQ(store.Open(dir / "ACCESS.DAT", &used), 0);
  // No Close follows, so the door below sees Gold only if Write has already put it in the file.
  ASSERT_EQ(store.Write(1, Named("Gold", 20)), 0);
  platform::File door;
  ASSERT_EQ(door.Open(dir / "ACCESS.DAT", {platform::Access::kRead, platform::Share::kDenyNone}),
            0);
  std::array<uint8_t, AccessOption::kSize> bytes{};
  size_t got = 0;
  ASSERT_EQ(door.Read(bytes.data(), bytes.size(), &got), 0);
  EXPECT_EQ(AccessOption::Decode(bytes).Description, "Gold");
  // The first store still holds the file here, and that is what turns this open down.
  OptionStore second;
  EXPECT_EQ(second.Open(dir / "ACCESS.DAT", &used), platform::kDosAccessDenied);
}

}  // namespace
}  // namespace veldc::setup
