// veldchit with the real vdcimprt on an Ezycom base: both notices after a purchase
// land in the area the setup names, read back through the driver.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "door_fixture.h"
#include "poster/bases/ezycom_snapshot.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using poster::EzycomMessage;
using testing::AccountNamed;
using testing::kPatience;
using testing::VeldchitTest;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::WriteFile;

// Area 112 of the base C:\EZY\, which lives in its AREA2 subdirectory.
class EzycomDoorTest : public VeldchitTest {
 protected:
  void SetUp() override {
    VeldchitTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so fatal failures are
    // asked for here as well as skips.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Exists(BinPath("vdcimprt"))) << "vdcimprt is not built";
    std::filesystem::create_directories(Door("ezy/AREA2"));
    setup.MessageBaseType = shared::kBaseEzycom;
    setup.HudsonPath = "C:\\EZY\\";
    setup.MessageAreaNumber = 112;
    setup.RefundFilePath = "C:\\REFUND.TXT";
    // The door reads its setup from the file, so the fields changed above count only once they are
    // written, and that must happen before a door starts.
    WriteSetup();
  }

  ProcessOptions WithPoster() const {
    ProcessOptions options = Options();
    // PATH holds only the directory of the built vdcimprt, so the door, which calls it by its bare
    // name, finds this one and no other.
    options.setEnv["PATH"] = std::filesystem::path(BinPath("vdcimprt")).parent_path().string();
    return options;
  }

  // The area is named by four digits followed directly by the base's path, the same form the door
  // passes after -AE. The path here is the host directory that stands for C:\EZY\.
  std::vector<EzycomMessage> Messages() const {
    std::vector<EzycomMessage> messages;
    EXPECT_TRUE(poster::ReadEzycomArea("0112" + Door("ezy/"), &messages));
    return messages;
  }
};

TEST_F(EzycomDoorTest, APurchasePostsBothNoticesIntoTheArea) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  // \x06A stands for the caller's name and \x06O for the new level. The literal is split after the
  // first \x06 because A is also a hex digit and would be read as part of the escape; O is not, so
  // it needs no split.
  WriteFile(Door("SYSOP.MSG"),
            "\x06"
            "A bought level \x06O\r\n");
  WriteFile(Door("UPGRADED.MSG"), "Your level is now \x06O\r\n");
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("P");
  ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
  c.Send("A");
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].number, 1);
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  EXPECT_EQ(messages[0].subject, "Access Upgraded");
  // Both codes are filled in, and the CR LF of the text file is stored as a single CR.
  EXPECT_EQ(messages[0].text, "Jane Sample bought level 50\r");
  EXPECT_EQ(messages[1].number, 2);
  EXPECT_EQ(messages[1].to, "Jane Sample");
  EXPECT_EQ(messages[1].subject, "Your Access");
  EXPECT_EQ(messages[1].text, "Your level is now 50\r");
  for (const EzycomMessage& m : messages) EXPECT_TRUE(m.isPrivate && m.isLocal);
  EXPECT_EQ(testing::ReadFile(Door("ezy/msgfast.bbs")).size(), 16u);
  EXPECT_FALSE(Exists(Door("VELDCHIT.001")));
  const std::string log = Log();
  // The log shows vdcimprt with the bare text file name and the DOS path of the base, as the setup
  // gives it, not the host path.
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TPieter_Smit -AE0112C:\\EZY\\ "
                     "-SAccess_Upgraded: Successful"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TJane_Sample -AE0112C:\\EZY\\ "
                     "-SYour_Access: Successful"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace veldc::door
