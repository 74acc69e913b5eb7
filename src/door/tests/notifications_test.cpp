/*
 * Follows the two notices after a purchase from template to poster: the text is expanded, written
 * to the node's own text file and handed to the poster, first for the sysop and then for the
 * caller. The poster is a callback that records each text and returns the exit status a test has
 * chosen. The tests then compare the command lines, the log and the files left behind, for
 * success, for a failing poster and for a text file that cannot be written.
 */
#include "door/notifications.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/message_template.h"
#include "door/purchase.h"
#include "door_fixture.h"

namespace veldc::door {
namespace {

using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// A purchase's notices on node 7, posted by a scripted poster that keeps what it was
// given and erases the text file as the real one does after saving.
class NotifyTest : public testing::DoorFixture {
 protected:
  NotifyTest() {
    control.NodeNumber = 7;
    control.SecurityLevel = 30;
    control.SubscriptionDate = "06-15-27";
    ctx.setup.SysopName = "John Q Sysop";
    ctx.setup.HudsonPath = "C:\\RA\\MSG\\";
    ctx.setup.MessageAreaNumber = 5;
    // The text is read before the file is erased, or nothing would be left to compare. A failing
    // run leaves the file in place, for the door to keep. exitStatus is looked up at each run, so
    // a test may set it after construction.
    io.onRun = [this](const std::vector<std::string>& argv) {
      texts.push_back(ReadFile(argv[1]));
      if (exitStatus == 0) std::filesystem::remove(argv[1]);
      return ProgramRun{true, exitStatus};
    };
  }

  std::string TextFile() const { return File("VELDCHIT.007"); }
  // The log form names the program without its directory and puts no quotes around anything. Area
  // 5 is padded to three digits and joined directly to the path: -AH005C:\RA\MSG\.
  std::string Command(const std::string& to, const std::string& subject) const {
    return "vdcimprt " + TextFile() + " -T" + to + " -AH005C:\\RA\\MSG\\ -S" + subject;
  }
  // The line after a failure: the poster's host path, the kept file's and the switches.
  std::string Repost(const std::string& kept, const std::string& to,
                     const std::string& subject) const {
    // The line is meant to be pasted into a shell, so the quoting differs: cmd gets the program in
    // double quotes, other shells get the argument with backslashes in single quotes.
    if (veldc::testing::kCmdShell)
      return "Post it with: \"/opt/bbs/vdcimprt\" " + File(kept) + " -T" + to +
             " -AH005C:\\RA\\MSG\\ -S" + subject;
    return "Post it with: /opt/bbs/vdcimprt " + File(kept) + " -T" + to +
           " '-AH005C:\\RA\\MSG\\' -S" + subject;
  }

  std::vector<std::string> texts;  // the text file as each run found it
  int exitStatus = 0;
};

TEST_F(NotifyTest, TemplatesGoToTheSysopThenTheCaller) {
  // The literal is broken after \x06 because the A would be taken as a hex digit. The O further on
  // is not one and needs no break.
  WriteFile(File("SYSOP.MSG"),
            "%PRIVATE\r\n\x06"
            "A now has level \x06O\r\n");
  // The file name is in lower case on purpose: the template must be found whatever its case.
  WriteFile(File("upgraded.msg"),
            "Hello \x06"
            "A, your level is \x06O \x06Z\r\n");
  NotifyAfterPurchase(ctx, "/opt/bbs/vdcimprt");

  ASSERT_EQ(io.runs.size(), 2u);
  // Spaces in the name and subject become underscores, so each switch stays one word.
  EXPECT_EQ(io.runs[0], (std::vector<std::string>{"/opt/bbs/vdcimprt", TextFile(), "-TJohn_Q_Sysop",
                                                  "-AH005C:\\RA\\MSG\\", "-SAccess_Upgraded"}));
  EXPECT_EQ(io.runs[1], (std::vector<std::string>{"/opt/bbs/vdcimprt", TextFile(), "-TJane_Sample",
                                                  "-AH005C:\\RA\\MSG\\", "-SYour_Access"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"%PRIVATE\r\nJane Sample now has level 30\r\n",
                                             "Hello Jane Sample, your level is 30 \x06Z\r\n"}));
  EXPECT_EQ(io.log,
            (std::vector<std::string>{Command("John_Q_Sysop", "Access_Upgraded") + ": Successful",
                                      Command("Jane_Sample", "Your_Access") + ": Successful"}));
  EXPECT_EQ(io.local, "\n\r \xFE Send Message to the sysop\n\r \xFE Send Message to the user");
  EXPECT_EQ(io.screen, "");  // nothing of it reaches the caller
  EXPECT_FALSE(Exists(TextFile()));
}

TEST_F(NotifyTest, WithoutTemplatesTheBuiltInTextsArePosted) {
  NotifyAfterPurchase(ctx, "/opt/bbs/vdcimprt");
  EXPECT_EQ(texts,
            (std::vector<std::string>{BuiltInSysopText(control), BuiltInCallerText(control)}));
  // A missing template is logged but does not stop the notice; the line comes before the one for
  // its posting.
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"SYSOP.MSG not found, use default message",
                                      Command("John_Q_Sysop", "Access_Upgraded") + ": Successful",
                                      "UPGRADED.MSG not found, use default message",
                                      Command("Jane_Sample", "Your_Access") + ": Successful"}));
}

TEST_F(NotifyTest, MessagesThePosterDidNotSaveAreKeptUnderNamesOfTheirOwn) {
  exitStatus = 2;
  // With 001 taken, the sysop's text must go to 002 and the caller's to 003. Both were written to
  // the same VELDCHIT.007, so the first has to be out of the way before the second is written.
  WriteFile(File("UNPOSTED.001"), "an older one");
  NotifyAfterPurchase(ctx, "/opt/bbs/vdcimprt");
  EXPECT_EQ(
      io.log,
      (std::vector<std::string>{
          "SYSOP.MSG not found, use default message",
          Command("John_Q_Sysop", "Access_Upgraded") + ": Failed",
          Repost("UNPOSTED.002", "John_Q_Sysop", "Access_Upgraded"), "Message kept in UNPOSTED.002",
          "UPGRADED.MSG not found, use default message",
          Command("Jane_Sample", "Your_Access") + ": Failed",
          Repost("UNPOSTED.003", "Jane_Sample", "Your_Access"), "Message kept in UNPOSTED.003"}));
  // The caller's message did not overwrite the sysop's, nor either an older one.
  EXPECT_EQ(ReadFile(File("UNPOSTED.001")), "an older one");
  EXPECT_EQ(ReadFile(File("UNPOSTED.002")), BuiltInSysopText(control));
  EXPECT_EQ(ReadFile(File("UNPOSTED.003")), BuiltInCallerText(control));
  // The scripted poster erased nothing here, so the door itself must have cleared the text file
  // away.
  EXPECT_FALSE(Exists(TextFile()));
}

TEST_F(NotifyTest, ATextFileThatCannotBeWrittenIsNotPosted) {
  std::filesystem::create_directory(TextFile());  // a directory where the file should be
  ctx.opener = FileOpener(RetryPolicy{nullptr, 0, 1});
  WriteFile(File("SYSOP.MSG"), "text\r\n");
  Notify(ctx, "/opt/bbs/vdcimprt", Recipient::kSysop);
  // The poster must not run without its text. The log still ends with a Failed line for the
  // notice, but offers no command to repost, as no text was kept.
  EXPECT_TRUE(io.runs.empty());
  EXPECT_EQ(io.log, (std::vector<std::string>{
                        "Unable to write the message text file VELDCHIT.007 (access denied)",
                        Command("John_Q_Sysop", "Access_Upgraded") + ": Failed"}));
}

TEST(MessageTextFileTest, EachNodeHasItsOwn) {
  EXPECT_EQ(MessageTextFileName(7), "VELDCHIT.007");
  EXPECT_EQ(MessageTextFileName(12), "VELDCHIT.012");
  EXPECT_EQ(MessageTextFileName(255), "VELDCHIT.255");
}

TEST_F(NotifyTest, APurchasePostsBothNoticesWithTheNewLevel) {
  LoadAccount(35);
  // An empty file is enough, because io.onRun stands in for running it. Unlike the tests above, no
  // poster path is passed in; BuyOption has to find this one in the door directory.
  WriteFile(File("vdcimprt"), "");
  std::filesystem::permissions(File("vdcimprt"), std::filesystem::perms::owner_all);
  WriteFile(File("SYSOP.MSG"), "Level now: \x06O\r\n");
  shared::AccessOption o = testing::Option("Level 50", 20);
  o.NewSecurity = 50;
  ctx.options = {o};
  io.Type({"\r"});
  BuyOption(ctx, 1);
  ASSERT_EQ(io.runs.size(), 2u);
  EXPECT_EQ(io.runs[0][0], File("vdcimprt"));
  // The fixture starts the caller at level 30, so 50 shows that the notice is expanded after the
  // purchase has changed the level.
  EXPECT_EQ(texts[0], "Level now: 50\r\n");
}

}  // namespace
}  // namespace veldc::door
