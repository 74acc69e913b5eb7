/*
 * Checks Fido addresses from text and back to text, and the CRC-32 step function. ParseAddress
 * fills its result even when it returns false, so each row compares both the address and the
 * verdict.
 */
#include <gtest/gtest.h>

#include "poster/crc32.h"
#include "poster/fido_address.h"

namespace veldc::poster {
namespace {

TEST(ParseAddressTest, FillsMissingPartsFromTheDefaults) {
  // The four parts differ, so a result shows which of them were filled in. The point 7 turns up in
  // no row: "10" gives 1:100/10 with point 0.
  const FidoAddress defaults{1, 100, 5, 7};
  struct Case {
    const char* text;
    FidoAddress expected;
    bool ok;
  } cases[] = {
      {"2:250/10.3", {2, 250, 10, 3}, true},
      {"10", {1, 100, 10, 0}, true},
      {"250/X", {1, 250, 0, 0}, false},  // the node is not a number
      {"250/10", {1, 250, 10, 0}, true},
      {"3:", {3, 100, 5, 0}, true},  // nothing after the zone: the node is the default
      {" 2 : 250 / 10 ", {2, 250, 10, 0}, true},
      {"2:250/10.x", {2, 250, 10, 0}, true},  // a bad point is 0, no failure
      {".4", {1, 100, 5, 4}, true},
      {"", {1, 100, 5, 0}, true},
      {"z:1/2", {0, 1, 2, 0}, false},
  };
  for (const Case& c : cases) {
    FidoAddress result;
    EXPECT_EQ(ParseAddress(c.text, defaults, &result), c.ok) << c.text;
    EXPECT_EQ(result, c.expected) << c.text << " gave " << AddressText(result);
  }
}

TEST(AddressTextTest, ShowsThePointOnlyWhenSet) {
  EXPECT_EQ(AddressText({2, 250, 10, 0}), "2:250/10");
  EXPECT_EQ(AddressText({2, 250, 10, 3}), "2:250/10.3");
  EXPECT_EQ(AddressText({}), "0:0/0");
}

TEST(Crc32Test, MatchesTheStandardCheckValue) {
  // Crc32Update neither presets nor inverts the value; the caller starts from all ones and
  // complements the end result.
  uint32_t crc = 0xFFFFFFFF;
  for (char c : std::string("123456789")) crc = Crc32Update(static_cast<uint8_t>(c), crc);
  EXPECT_EQ(~crc, 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, 0), 0u);
  EXPECT_EQ(Crc32Update(1, 0), 0x77073096u);  // the table entry of 1
}

}  // namespace
}  // namespace veldc::poster
