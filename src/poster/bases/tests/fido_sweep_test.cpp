// What killed composers leave in a *.MSG directory is erased by a later Save, and
// nothing else is: not a live composer's file, not a file of any other name.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fido_fixture.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

class FidoSweepTest : public FidoFixture {
 protected:
  // Sets the file's time back by the given number of seconds.
  static void Age(const std::string& path, int64_t seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  }
};

TEST_F(FidoSweepTest, ASaveErasesOnlyOldUnheldFilesOfTheComposerNameForm) {
  constexpr int64_t kOld = fido::kDeadComposerSeconds + 60;
  struct Case {
    const char* name;
    int64_t age;
    bool readOnly;
    bool erased;
  } cases[] = {
      {"0000ABCD", kOld, false, true},
      {"DEADBEEF", 30 * 24 * 3600, false, true},
      {"12345678", kOld, false, true},
      {"0000ABCE", fido::kDeadComposerSeconds - 60, false, false},  // may be a composer's
      {"1234abcd", kOld, false, false},                             // not the form given
      {"1234ABC", kOld, false, false},
      {"1234ABCDE", kOld, false, false},
      {"1234ABCD.TMP", kOld, false, false},
      {"1234ABCG", kOld, false, false},
      {"1234ABCF", kOld, true, false},  // nobody's composer makes a read-only file
      {"README", kOld, false, false},
  };
  for (const Case& c : cases) {
    Put(c.name, "left");
    Age(dir / c.name, c.age);
    if (c.readOnly) fs::permissions(dir / c.name, fs::perms::owner_read);
  }
  auto area = Area();
  ASSERT_EQ(Post(*area, {"Hello"}), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(testing::Exists(dir / c.name), !c.erased) << c.name;
    if (!c.erased) {
      EXPECT_EQ(Bytes(c.name), "left") << c.name;
    }
  }
  EXPECT_TRUE(testing::Exists(dir / "2.msg"));
}

TEST_F(FidoSweepTest, ALiveComposersFileIsNeverErasedHoweverOld) {
  auto composing = Area();
  composing->BeginMessage();
  composing->WriteLine("still being written");
  const std::string temp = composing->TempName();
  ASSERT_FALSE(temp.empty());
  Age(temp, 30 * 24 * 3600);

  auto other = Area();
  ASSERT_EQ(Post(*other, {"Hello"}), 0);
  EXPECT_TRUE(testing::Exists(temp)) << "the other writer took a live composer's file";

  composing->SetFrom("Sysop");
  ASSERT_EQ(composing->Save(), 0);
  EXPECT_EQ(composing->GetNumber(), 3);
  EXPECT_EQ(Text(Bytes("3.msg")), "still being written\r");
  EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "3.msg"}));
}

}  // namespace
}  // namespace veldc::poster
