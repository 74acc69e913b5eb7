#include "door/leaving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "door/purchase.h"
#include "door_fixture.h"

namespace veldc::door {
namespace {

using testing::CallEnded;
using testing::Option;

class LeavingTest : public testing::DoorFixture {};

TEST_F(LeavingTest, SavesTheAccountAndLogsBeforeSayingGoodbye) {
  LoadAccount(5, 5);
  ctx.account.record.balance = 40;
  ctx.account.record.total = 40;
  io.lineGone = true;  // the caller has hung up
  EXPECT_THROW(LeaveDoor(ctx), CallEnded);
  EXPECT_EQ(AccountOnDisk().balance, 40);
  EXPECT_EQ(AccountOnDisk().total, 40);
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"Jane Sample Exited the door with $40.00 in account"}));
}

TEST_F(LeavingTest, WaitsForABusyAccountFileWithoutTheKit) {
  LoadAccount(5);
  ctx.quietOpener = FileOpener(RetryPolicy{nullptr, 20000, 5});
  ctx.account.record.balance = 15;
  platform::File holder;
  ASSERT_EQ(holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}),
            0);
  std::thread otherNode([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Close();
  });
  io.lineGone = true;
  EXPECT_THROW(LeaveDoor(ctx), CallEnded);
  otherNode.join();
  EXPECT_EQ(AccountOnDisk().balance, 15);
}

TEST_F(LeavingTest, AFailedSaveIsToldAfterTheLogLine) {
  LoadAccount(5);
  ctx.quietOpener = FileOpener(RetryPolicy{nullptr, 50, 5});
  platform::File holder;
  ASSERT_EQ(holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}),
            0);
  io.Type({"\r"});
  LeaveDoor(ctx);
  ASSERT_EQ(io.log.size(), 2u);
  EXPECT_NE(io.log[0].find("Unable to save the account of Jane Sample"), std::string::npos);
  EXPECT_EQ(io.log[1], "Jane Sample Exited the door with $5.00 in account");
  EXPECT_NE(io.screen.find("`bright red`Unable to access the user file.\n\r"), std::string::npos);
}

TEST_F(LeavingTest, WithoutAnAccountNoRecordIsTouched) {
  io.Type({});
  LeaveDoor(ctx);
  EXPECT_FALSE(veldc::testing::Exists(File("VELDCHIT.USR")));
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"Jane Sample Exited the door with $0.00 in account"}));
}

TEST_F(LeavingTest, AnUpgradeIsPaidForEvenWhenTheCallEndsAtItsFirstWord) {
  LoadAccount(35);
  shared::AccessOption o = Option("Level 50", 20);
  o.NewSecurity = 50;
  ctx.options = {o};
  io.lineGone = true;
  EXPECT_THROW(BuyOption(ctx, 1), CallEnded);
  // The kit then runs the leaving routine, which saves this balance.
  EXPECT_EQ(control.SecurityLevel, 50);
  EXPECT_EQ(ctx.account.record.balance, 15);
}

}  // namespace
}  // namespace veldc::door
