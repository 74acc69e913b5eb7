/*
 * Checks how area texts become driver objects, and that a failure leaves the reference empty.
 * Creation alone is tested with fixed paths, while the tests that open a base work in a temporary
 * directory. Hudson serves as the sample driver because its board number and directory can be read
 * back.
 */
#include "poster/front/area_factory.h"

#include <gtest/gtest.h>

#include "poster/bases/hudson_area.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

TEST(AreaFactoryTest, OnlyTheLettersOfBuiltDriversYieldAnArea) {
  struct Case {
    const char* text;
    bool created;
  } cases[] = {
      {"H001/tmp/", true},   {"h001/tmp/", true}, {"X001", false},      {"", false},
      {"S/tmp/area", false}, {"F/tmp/", false},   {"E0001/tmp/", true}, {"J/tmp/area", true},
  };
  for (const Case& c : cases) {
    AreaRef area = HudsonArea::Make();  // a stale object must not survive a failure
    EXPECT_EQ(CreateArea(c.text, area), c.created) << c.text;
    EXPECT_EQ(area != nullptr, c.created) << c.text;
  }
}

TEST(AreaFactoryTest, TheLocationIsCutTo128Characters) {
  const std::string location = "007" + std::string(200, 'd');
  AreaRef area;
  ASSERT_TRUE(CreateArea("H" + location, area));
  auto* hudson = dynamic_cast<HudsonArea*>(area.get());
  ASSERT_NE(hudson, nullptr);
  EXPECT_EQ(hudson->LocationBoard(), 7);
  // The location has 203 characters. Cut to 128 it keeps the 3 board digits and 125 of the
  // letters, and the expected directory ends in a slash that was not in the text.
  EXPECT_EQ(hudson->Directory(), std::string(125, 'd') + "/");
}

TEST(AreaFactoryTest, OpenAreaOpensOrLeavesNothing) {
  TempDir dir;
  AreaRef area;
  uint16_t code = 0;
  ASSERT_TRUE(OpenArea("h001" + dir.str(), area, &code));
  EXPECT_EQ(code, 0);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(CloseArea(area));
  EXPECT_EQ(area, nullptr);
  EXPECT_FALSE(CloseArea(area));

  // Board 000 still yields a driver, so the failure comes from Open and carries the driver's own
  // code.
  EXPECT_FALSE(OpenArea("H000" + dir.str(), area, &code));
  EXPECT_EQ(code, kHudsonBadBoard);
  EXPECT_EQ(area, nullptr);
  EXPECT_FALSE(OpenArea("H001" + dir.str() + "/missing/dir/", area, &code));
  EXPECT_EQ(area, nullptr);
  EXPECT_FALSE(OpenArea("Q001" + dir.str(), area, &code));
  // The failed opens before this one left a code behind; 0 shows that OpenArea resets it even when
  // no driver is built.
  EXPECT_EQ(code, 0);
}

TEST(AreaFactoryTest, DisposeAreaEmptiesTheReference) {
  AreaRef area;
  ASSERT_TRUE(CreateArea("H001/tmp/", area));
  DisposeArea(area);
  EXPECT_EQ(area, nullptr);
  DisposeArea(area);  // nothing to do
}

}  // namespace
}  // namespace veldc::poster
