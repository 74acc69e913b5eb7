/*
 * Checks the log lines that tell a sysop which changes to a caller's data reached the BBS and
 * which must be applied by hand. Each test compares two sets of fields with WriteBackChanges,
 * passes the result to WriteBackLogLines and matches the exact text and order of the lines. The
 * mask of carried fields is either taken from FieldsCarriedBy or given as 0, which stands for a
 * file that took none of the new values. No file is read or written here.
 */
#include "door/kit/write_back_record.h"

#include <gtest/gtest.h>

namespace veldc::kit {
namespace {

// Flag 1 is the lowest bit of each byte, so 0x02 in set A prints as A:-X------ and 0x10 in set C
// as C:----X---.
WriteBackFields Before() {
  return {20, "01-31-26", 1, {0x02, 0, 0x10, 0}, 10};
}
// Every field differs from Before(), so a comparison of the two yields all five changes. 0x81 sets
// bits 0 and 7, printed as A:X------X.
WriteBackFields After() {
  return {50, "12-31-27", 3, {0x81, 0, 0, 0x80}, 110};
}

TEST(WriteBackRecordTest, EachChangedFieldIsNamedWithWhetherTheFileCarriesIt) {
  struct Case {
    DropFileKind kind;
    const char* name;
    // Matters only for carried fields: with false, CHAIN.TXT reports its security level as a
    // failed write-back, while the other four lines still say the file lacks the field.
    bool written;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {DropFileKind::kExitInfoR2,
       "EXITINFO",
       true,
       {"Wrote back to EXITINFO: security level 20 -> 50",
        "Wrote back to EXITINFO: expiry 01-31-26 -> 12-31-27",
        "Wrote back to EXITINFO: group 1 -> 3",
        "Wrote back to EXITINFO: flags A:-X------ B:-------- C:----X--- D:-------- -> "
        "A:X------X B:-------- C:-------- D:-------X",
        "Wrote back to EXITINFO: netmail credit 10 -> 110"}},
      {DropFileKind::kDoorSysLong,
       "DOOR.SYS",
       true,
       {"Wrote back to DOOR.SYS: security level 20 -> 50",
        "Wrote back to DOOR.SYS: expiry 01-31-26 -> 12-31-27",
        "Apply by hand (not in DOOR.SYS): group 1 -> 3",
        "Apply by hand (not in DOOR.SYS): flags A:-X------ B:-------- C:----X--- D:-------- -> "
        "A:X------X B:-------- C:-------- D:-------X",
        "Apply by hand (not in DOOR.SYS): netmail credit 10 -> 110"}},
      {DropFileKind::kChainTxt,
       "CHAIN.TXT",
       false,
       {"Apply by hand (the write-back failed): security level 20 -> 50",
        "Apply by hand (not in CHAIN.TXT): expiry 01-31-26 -> 12-31-27",
        "Apply by hand (not in CHAIN.TXT): group 1 -> 3",
        "Apply by hand (not in CHAIN.TXT): flags A:-X------ B:-------- C:----X--- D:-------- -> "
        "A:X------X B:-------- C:-------- D:-------X",
        "Apply by hand (not in CHAIN.TXT): netmail credit 10 -> 110"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mask comes from the same kind that is passed for the log, so a field that is not carried
    // here is one the layout has no place for.
    EXPECT_EQ(
        WriteBackLogLines(c.kind, c.name,
                          WriteBackChanges(Before(), After(), FieldsCarriedBy(c.kind)), c.written),
        c.lines);
  }
}

// A program that was to bring the changes into the BBS failed: every change is to be
// applied by hand, whatever the file carried.
TEST(WriteBackRecordTest, AFailedUpgradeProgramLeavesEveryChangeToTheSysop) {
  WriteBackFields after = Before();
  after.securityLevel = 50;
  after.group = 3;
  const std::string why = "the upgrade program failed";
  EXPECT_EQ(WriteBackLogLines(
                DropFileKind::kDoorSysLong, "DOOR.SYS",
                WriteBackChanges(Before(), after, FieldsCarriedBy(DropFileKind::kDoorSysLong)),
                true, why),
            (std::vector<std::string>{
                "Apply by hand (the upgrade program failed; written back to DOOR.SYS): security "
                "level 20 -> 50",
                "Apply by hand (the upgrade program failed; not in DOOR.SYS): group 1 -> 3"}));
  // Here both reasons apply, and the reason passed in comes before the failed write. The security
  // level is compared first, so front() is its line.
  EXPECT_EQ(
      WriteBackLogLines(DropFileKind::kChainTxt, "CHAIN.TXT",
                        WriteBackChanges(Before(), after, FieldsCarriedBy(DropFileKind::kChainTxt)),
                        false, why)
          .front(),
      "Apply by hand (the upgrade program failed; the write-back failed): security level "
      "20 -> 50");
}

TEST(WriteBackRecordTest, OnlyChangedFieldsAreListed) {
  WriteBackFields after = Before();
  after.netmailCredit = 60;
  // An empty date is shown as "none", so clearing the expiry counts as a change.
  after.subscriptionDate = "";
  EXPECT_EQ(WriteBackLogLines(DropFileKind::kLocal, "none (local)",
                              WriteBackChanges(Before(), after, 0), true),
            (std::vector<std::string>{"Apply by hand (no drop file): expiry 01-31-26 -> none",
                                      "Apply by hand (no drop file): netmail credit 10 -> 60"}));
  // Equal values give no entry even when every field is marked as carried.
  EXPECT_TRUE(WriteBackChanges(Before(), Before(), kEveryWriteBackField).empty());
}

// A field the form has but whose new value the file cannot take (an expiry that DOOR.SYS
// cannot clear) is to be applied by hand, and the line says why.
TEST(WriteBackRecordTest, AValueTheFileCannotHoldIsToBeAppliedByHand) {
  WriteBackFields after = Before();
  after.subscriptionDate = "";
  // The mask 0 contradicts FieldsCarriedBy, which lists the expiry for this kind; that difference
  // selects "cannot hold it" over "not in DOOR.SYS".
  EXPECT_EQ(WriteBackLogLines(DropFileKind::kDoorSysLong, "DOOR.SYS",
                              WriteBackChanges(Before(), after, 0), true),
            (std::vector<std::string>{
                "Apply by hand (DOOR.SYS cannot hold it): expiry 01-31-26 -> none"}));
}

}  // namespace
}  // namespace veldc::kit
