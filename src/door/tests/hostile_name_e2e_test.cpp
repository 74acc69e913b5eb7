// A caller's name holding CR, LF, ESC, BEL, NUL, ^A and "%" codes, from every kind of
// drop file, through a whole visit with the real poster: the account, the log, the
// refund request and the message headers in a Hudson and a JAM base hold none of its
// control characters and no line it would have added.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "door/kit/drop_file.h"
#include "door/kit/kit.h"
#include "door/kit/tests/drop_fixtures.h"
#include "door_files.h"
#include "poster/bases/hudson_snapshot.h"
#include "poster/bases/jam_area.h"
#include "poster/bases/jam_snapshot.h"
#include "poster/text_utils.h"
#include "shared/caller_text.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using namespace std::string_literals;
using kit::DropFileKind;
using testing::kPatience;
using testing::ReadAccounts;
using testing::VeldchitTest;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// In a text drop file a CR alone stays inside its line; EXITINFO.BBS holds CR LF too.
const std::string kInLine = "Eve\r\x01INJ: 1\r%TVictim\x1b[2J\a\0Mallory"s;
// The s suffix takes the length from the literal, so the NUL and the "Mallory" behind it belong to
// the string; a conversion from const char* would stop at the NUL.
const std::string kInRecord = "Eve\r\n\x01INJ: 1\r\n%TVictim\x1b[2J\a\0Mallory"s;
// What both names become in the account: the control characters drop out, the printable ones
// around them close up, and the text from the NUL on is lost.
const std::string kStored = "EveINJ: 1%TVictim[2J";

enum class Base { kHudson, kJam };

// One shape for the messages of both bases; those from Hudson leave controlLines empty.
struct Message {
  std::string from, to, subject, text, controlLines;
};

bool HasControlCharacter(std::string_view text, std::string_view allowed = {}) {
  for (char c : text)
    if (shared::IsControlCharacter(c) && allowed.find(c) == std::string_view::npos) return true;
  return false;
}

class HostileNameTest : public VeldchitTest,
                        public ::testing::WithParamInterface<std::tuple<DropFileKind, Base>> {
 protected:
  void SetUp() override {
    VeldchitTest::SetUp();
    // A failed ASSERT or a skip in the base class's SetUp only leaves that function, so its
    // outcome has to be asked for here.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Exists(BinPath("vdcimprt"))) << "vdcimprt is not built";
    std::filesystem::create_directories(Door("msg"));
    setup.RefundFilePath = "C:\\REFUND.TXT";
    setup.AllowRefund = 1;
    setup.RefundSurcharge = 0;
    if (base() == Base::kJam) {
      setup.MessageBaseType = shared::kBaseJam;
      // This path and Door("msg/veldc") below have to name the same base, or Messages would read
      // one the poster never wrote to.
      setup.JamBasePath = "C:\\MSG\\VELDC";
      auto area = poster::JamArea::Make();
      area->SetLocation(Door("msg/veldc"));
      ASSERT_EQ(area->Create(0, 0), 0);
    } else {
      setup.HudsonPath = "C:\\MSG\\";
      setup.MessageAreaNumber = 5;
    }
    // The door runs as a process of its own and reads the file, so the changes to setup have to
    // come before this.
    WriteSetup();
    // The name at the start of a line, where a "%" would set a message field.
    WriteFile(Door("SYSOP.MSG"),
              "\x06"
              "A bought level \x06O\r\n");
  }

  DropFileKind kind() const { return std::get<0>(GetParam()); }
  Base base() const { return std::get<1>(GetParam()); }

  void WriteDropFile() {
    // Relies on the order of DropFileKind: the kinds from kExitInfoS to kExitInfoR2 are records
    // and get the name with CR LF, while in the other kinds an LF would end the name's line early.
    const bool record = kind() >= DropFileKind::kExitInfoS && kind() <= DropFileKind::kExitInfoR2;
    std::filesystem::create_directories(Node(1));
    for (const auto& [name, bytes] :
         kit::fixtures::DropFilesOfKind(kind(), record ? kInRecord : kInLine, "Dunedin"))
      WriteFile(Node(1) + "/" + name, bytes);
  }

  // Puts the directory of vdcimprt in front of PATH, so that the door finds the real poster there
  // before any other; the rest of PATH stays usable.
  ProcessOptions WithPoster() const {
    ProcessOptions options = Options();
    const char* path = std::getenv("PATH");
    options.setEnv["PATH"] = std::filesystem::path(BinPath("vdcimprt")).parent_path().string() +
                             ":" + (path ? path : "/usr/bin:/bin");
    return options;
  }

  // The log of whatever node the drop file names.
  std::string AnyLog() const {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(Door("")))
      if (entry.path().extension() == ".LOG") all += ReadFile(entry.path().string());
    return all;
  }

  std::vector<Message> Messages() const {
    std::vector<Message> messages;
    if (base() == Base::kJam) {
      poster::JamSnapshot jam;
      // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT; the
      // test's check of the message count stops it after a failed read.
      EXPECT_TRUE(poster::ReadJamBase(Door("msg/veldc"), &jam));
      for (const poster::JamMessage& m : jam.messages)
        messages.push_back({m.from, m.to, m.subject, m.text, m.controlLines});
    } else {
      std::vector<poster::HudsonMessage> hudson;
      // The board goes in front of the directory as three digits: 005 is the MessageAreaNumber 5
      // from SetUp.
      EXPECT_TRUE(poster::ReadHudsonBoard("005" + Door("msg/"), &hudson));
      for (const poster::HudsonMessage& m : hudson)
        messages.push_back({m.from, m.to, m.subject, m.text, ""});
    }
    return messages;
  }
};

// One visit that makes the door write the name everywhere: redeeming a chit, buying an option and
// asking for a refund of the $5.00 that is left.
TEST_P(HostileNameTest, NoControlCharacterOfTheNameReachesAnyFileOrMessage) {
  WriteDropFile();
  Conversation c(Args(1), WithPoster());
  Redeem(c, {"2500001"});
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("P");
  ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
  c.Send("A");
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  Quit(c);
  ASSERT_TRUE(c.WaitFor("Your choice? > ", kPatience)) << c.output();
  c.Send("B");
  // Waiting for each prompt keeps every answer with its own question. The answers are harmless, so
  // a control character found later can only come from the drop file.
  for (const char* prompt : {"out to? \n\r  > ", "Line #1 > ", "Line #2 > ", "ZIP-Code > "}) {
    ASSERT_TRUE(c.WaitFor(prompt, kPatience)) << c.output();
    c.Send("Eve Smit\r");
  }
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].name, kStored);
  EXPECT_EQ(accounts[0].balance, 0);

  const std::string log = AnyLog();
  EXPECT_FALSE(HasControlCharacter(log, "\n")) << log;
  EXPECT_NE(log.find("\n> "), std::string::npos) << log;
  EXPECT_NE(log.find(kStored + " Entered the door with $0.00 in account\n"), std::string::npos)
      << log;
  // If a CR or LF of the name had ended a log line, "INJ: 1" would stand right before a line end.
  EXPECT_EQ(log.find("INJ: 1\n"), std::string::npos) << log;

  std::vector<Message> messages = Messages();
  // The purchase sends one message to the sysop and one to the caller, and the refund request is
  // the third.
  ASSERT_EQ(messages.size(), 3u) << log;
  for (const Message& m : messages) {
    SCOPED_TRACE(m.subject);
    EXPECT_FALSE(HasControlCharacter(m.from + m.to + m.subject)) << m.to;
    EXPECT_FALSE(HasControlCharacter(m.text, "\r")) << m.text;
    // A ^A that got through could turn the name's "INJ: 1" into a control line of its own; this
    // can show in the JAM base only.
    EXPECT_EQ(m.controlLines.find("INJ"), std::string::npos) << m.controlLines;
    EXPECT_EQ(m.text.find("\rINJ"), std::string::npos) << m.text;
  }
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  // In SYSOP.MSG the code \x06A stood for the name and \x06O for the level, here 50.
  EXPECT_EQ(messages[0].text, kStored + " bought level 50\r");
  EXPECT_EQ(messages[1].to, poster::ProperCase(kStored));  // as the poster writes every name
  EXPECT_EQ(messages[1].text.rfind("\r " + kStored + ": \r\r You now has", 0), 0u)
      << messages[1].text;
  EXPECT_EQ(messages[2].to, "Pieter Smit");
  EXPECT_EQ(messages[2].subject, "Refund Requested");
  EXPECT_EQ(messages[2].text, "User " + kStored +
                                  " request to have his/her remind amount refund\r\rCheck to: "
                                  "Eve Smit\r     Add: Eve Smit \r     Eve Smit\r     Eve "
                                  "Smit\r  Amount: $5.00\r");
}

// GoogleTest accepts only letters, digits and underscores in a case name, so other characters of
// the kind's name are dropped.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<DropFileKind, Base>>& info) {
  std::string name = kit::DropFileKindName(std::get<0>(info.param));
  std::string clean;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
  return clean + (std::get<1>(info.param) == Base::kJam ? "_Jam" : "_Hudson");
}

INSTANTIATE_TEST_SUITE_P(EveryDropFileKind, HostileNameTest,
                         ::testing::Combine(::testing::ValuesIn(kit::fixtures::EveryDropFileKind()),
                                            ::testing::Values(Base::kHudson, Base::kJam)),
                         CaseName);

}  // namespace
}  // namespace veldc::door
