// vdcimprt run as a real program on text files; the Hudson base it wrote is read
// back through the driver's reading operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "poster/bases/hudson_snapshot.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;

// Each test puts text files into a temporary directory, runs the poster on them and checks the
// exit status, the exact console output and whether the text file is gone or kept. Where a message
// should have arrived, the board is read back with ReadHudsonBoard, and some tests also look at
// the sizes and raw bytes of the base files. The fixture builds both forms of a board's location,
// one for the command line and one for the reader. Failure cases matter as much as posts: a text
// that was not saved must still be there.
class PosterE2ETest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(base); }

  ProcessResult Run(std::vector<std::string> args, ProcessOptions options = {}) {
    args.insert(args.begin(), testing::BinPath("vdcimprt"));
    if (options.workingDirectory.empty()) options.workingDirectory = dir.str();
    return testing::RunProcess(args, "", options);
  }
  // The location is the kind letter H, the board in three digits and the directory with its
  // closing slash: board 5 gives -AH005 and then the path.
  std::string AreaSwitch(int board = 1) const {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", board);
    return "-AH" + std::string(num) + base + "/";
  }
  // The reader takes the same location without -AH. A failed read is recorded with EXPECT, as
  // ASSERT cannot be used in a function that returns a value; the tests then stop at their own
  // check of the count.
  std::vector<HudsonMessage> Messages(int board = 1) const {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", board);
    std::vector<HudsonMessage> messages;
    EXPECT_TRUE(ReadHudsonBoard(std::string(num) + base + "/", &messages));
    return messages;
  }
  void Write(const std::string& name, const std::string& bytes) {
    testing::WriteFile(dir / name, bytes);
  }

  // Declared before base, whose initializer uses it.
  TempDir dir;
  std::string base = dir / "msg";
};

// With an area switch alone the poster takes VELDCHIT.TMP by itself; with no argument at all it
// must leave even that file untouched.
TEST_F(PosterE2ETest, AnEmptyCommandLineDoesNothing) {
  Write("VELDCHIT.TMP", "text\r\n");
  ProcessResult r = Run({});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
}

TEST_F(PosterE2ETest, SettingLinesAloneGiveAnEmptyMessage) {
  Write("VELDCHIT.TMP", "%TBob\r\n%SHi\r\n");
  ProcessResult r = Run({AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "\n\n");  // the start line, then the line after the deleted file
  EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.TMP"));
  auto messages = Messages();
  // Fatal, so that messages[0] below exists.
  ASSERT_EQ(messages.size(), 1u);
  const HudsonMessage& m = messages[0];
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(m.to, "Bob");
  EXPECT_EQ(m.subject, "Hi");
  EXPECT_EQ(m.from, "Sysop");
  EXPECT_EQ(m.text, "");
  EXPECT_TRUE(m.isPrivate && m.isLocal);
  // The run uses the real clock, so just the shape of date and time can be checked.
  EXPECT_TRUE(std::regex_match(m.date, std::regex(R"(\d\d-\d\d-\d\d)"))) << m.date;
  EXPECT_TRUE(std::regex_match(m.time, std::regex(R"(\d\d:\d\d)"))) << m.time;
  // A new base: the counter record, and the message's text in block 0.
  EXPECT_EQ(fs::file_size(base + "/msginfo.bbs"), 406u);
  // The first byte of a block is its text length. An empty message still has a block, with length
  // 0. The expected value is built by count because the literal "\0" would convert to an empty
  // string.
  EXPECT_EQ(testing::ReadFile(base + "/msgtxt.bbs").substr(0, 1), std::string(1, '\0'));
}

// The file name and switches come in mixed order, and board 5 is used so that a board number lost
// on the way would show.
TEST_F(PosterE2ETest, NamesAreProperCasedAndUnderscoresBecomeBlanks) {
  Write("VELDCHIT.TMP", "Your level is now 30.\r\n");
  ProcessResult r =
      Run({"VELDCHIT.TMP", "-Tjohn_SMITH", AreaSwitch(5), "-SAccess_Upgraded", "-FDOOR_keeper"});
  EXPECT_EQ(r.exitStatus, 0);
  auto messages = Messages(5);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].to, "John Smith");
  EXPECT_EQ(messages[0].from, "Door Keeper");
  EXPECT_EQ(messages[0].subject, "Access Upgraded");  // the subject keeps its case
  EXPECT_EQ(messages[0].text, "Your level is now 30.\r");
  EXPECT_EQ(messages[0].board, 5);
}

TEST_F(PosterE2ETest, LinesAreTextUnlessTheyNameASetting) {
  // A % line is a setting when a known letter follows, in either case. %XYZ and a lone % remain
  // text, as do the control line and the empty line. Setting lines may stand among the text and
  // leave no gap, and %S with nothing after it clears the subject given by the switch. The literal
  // is split because the F of FLAGS would extend the \x01 escape.
  Write("VELDCHIT.TMP",
        "%XYZ\r\n%\r\n\x01"
        "FLAGS DIR\r\n\r\n%tCarol\r\n%S\r\nend");
  ProcessResult r = Run({AreaSwitch(), "-SSubject"});
  EXPECT_EQ(r.exitStatus, 0);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "%XYZ\r%\r\x01"
            "FLAGS DIR\r\rend\r");  // a last line without return too
  EXPECT_EQ(messages[0].to, "Carol");
  EXPECT_EQ(messages[0].subject, "");
}

TEST_F(PosterE2ETest, EveryMatchingFileIsPostedAndSettingsCarryOver) {
  Write("A.MSG", "%TCarl\r\nfirst\r\n");
  Write("b.msg", "second\r\n");
  Write("C.TXT", "not matched\r\n");
  // The pattern matches without regard to case, so b.msg is posted too, after A.MSG.
  ProcessResult r = Run({"*.MSG", AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 0);
  // One line for the start and one for each of the two files.
  EXPECT_EQ(r.output, "\n\n\n");
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "first\r");
  EXPECT_EQ(messages[1].text, "second\r");
  EXPECT_EQ(messages[0].to, "Carl");
  EXPECT_EQ(messages[1].to, "Carl");  // the first file's %T line still holds
  EXPECT_FALSE(testing::Exists(dir / "A.MSG"));
  EXPECT_FALSE(testing::Exists(dir / "b.msg"));
  EXPECT_TRUE(testing::Exists(dir / "C.TXT"));
}

TEST_F(PosterE2ETest, PointsOfTheAddressesBecomeControlLines) {
  Write("VELDCHIT.TMP", "body\r\n");
  // -O is the destination and -D the origin. The bare node 11 comes out as 2:250/11, with the zone
  // and net of the other address. A point goes into a control line, TOPT for the destination and
  // FMPT for the origin, and the address read back has point 0. An origin without a point gets no
  // FMPT line.
  ProcessResult r = Run({AreaSwitch(), "-O2:250/10.3", "-D11"});
  EXPECT_EQ(r.exitStatus, 0);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "body\r\x01TOPT 3\r");
  EXPECT_EQ(messages[0].dest, (FidoAddress{2, 250, 10, 0}));
  EXPECT_EQ(messages[0].orig, (FidoAddress{2, 250, 11, 0}));

  // The same addresses can come from % lines. 5.6 is node 5, point 6, and both points now give a
  // line, FMPT first. The message joins the one already in the board, hence index 1.
  Write("VELDCHIT.TMP", "%O1:2/3.4\r\n%D5.6\r\nbody\r\n");
  ASSERT_EQ(Run({AreaSwitch()}).exitStatus, 0);
  messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].text,
            "body\r\x01"
            "FMPT 6\r\x01TOPT 4\r");
}

TEST_F(PosterE2ETest, LongLinesComeInPiecesOf255) {
  Write("VELDCHIT.TMP", std::string(255, 'a') + "\r\n" + std::string(300, 'b') + "\r\n");
  ASSERT_EQ(Run({AreaSwitch()}).exitStatus, 0);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // A piece is closed with a return as soon as it holds 255 characters. A line of exactly 255
  // therefore leaves an empty rest with a return of its own, and 300 splits into 255 and 45.
  EXPECT_EQ(messages[0].text, std::string(255, 'a') + "\r\r" + std::string(255, 'b') + "\r" +
                                  std::string(45, 'b') + "\r");
  // 559 characters: two full blocks and a third of 49.
  const std::string txt = testing::ReadFile(base + "/msgtxt.bbs");
  // A block is 256 bytes, a length byte and up to 255 characters, so the length bytes stand at 0,
  // 256 and 512. 255 + 255 + 49 = 559.
  ASSERT_EQ(txt.size(), 3 * 256u);
  EXPECT_EQ(static_cast<uint8_t>(txt[0]), 255);
  EXPECT_EQ(static_cast<uint8_t>(txt[256]), 255);
  EXPECT_EQ(static_cast<uint8_t>(txt[512]), 49);
}

TEST_F(PosterE2ETest, AnInconsistentBaseIsRefusedAndTheFileKept) {
  // One record of the right size but none of the other files. The name is in capitals, so the
  // poster must find it in either case and not start a new base beside it.
  testing::WriteFile(base + "/MSGINFO.BBS", std::string(406, '\0'));
  Write("VELDCHIT.TMP", "refund request\r\n");
  ProcessResult r = Run({AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output,
            "\n \xFE Unable to open msg base: H001" + base +
                "/\n   the message base files do not agree (msginfo.bbs is not one 406-byte "
                "record, or a base file is missing): run your message base's repair tool; "
                "nothing was changed (5000)\n");
  EXPECT_EQ(testing::ReadFile(dir / "VELDCHIT.TMP"), "refund request\r\n");
  EXPECT_FALSE(testing::Exists(base + "/msghdr.bbs"));
}

TEST_F(PosterE2ETest, AFailedSaveKeepsTheFile) {
  // A good post first, so that a complete base with one message exists before the failure.
  Write("FIRST.TMP", "first\r\n");
  ASSERT_EQ(Run({AreaSwitch(), "FIRST.TMP"}).exitStatus, 0);
  fs::rename(base + "/msgtxt.bbs", base + "/msgtxt.kept");
  // Writes to /dev/full fail with "no space left", which gives a full disk without filling one.
  fs::create_symlink("/dev/full", base + "/msgtxt.bbs");
  Write("VELDCHIT.TMP", "refund request\r\n");
  ProcessResult r = Run({AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output, "\n \xFE Error saving message\n   disk full (39)\n");
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
  EXPECT_EQ(fs::file_size(base + "/msghdr.bbs"), 187u);  // the failed message left nothing

  // Removes the link itself, not the device. With the real text file back, the same input must go
  // through.
  fs::remove(base + "/msgtxt.bbs");
  fs::rename(base + "/msgtxt.kept", base + "/msgtxt.bbs");
  r = Run({AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.TMP"));
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  // The number follows directly on the first message: the failed attempt used none up.
  EXPECT_EQ(messages[1].number, 2);
  EXPECT_EQ(messages[1].text, "refund request\r");
}

TEST_F(PosterE2ETest, AnAreaThatCannotBeOpenedIsReportedAndTheFileKept) {
  Write("VELDCHIT.TMP", "x\r\n");
  // An unknown kind letter, a JAM base that does not exist, no area switch at all and a board
  // number below 1.
  for (const std::string area : {"-AX001/tmp/", "-AJ/tmp/general", "", "-AH000/tmp/"}) {
    std::vector<std::string> args = {"VELDCHIT.TMP"};
    if (!area.empty()) args.push_back(area);
    ProcessResult r = Run(args);
    EXPECT_EQ(r.exitStatus, 2) << area;
    // The last reason serves two cases, the letter X and the missing switch.
    const std::string reason = area == "-AH000/tmp/"
                                   ? "the board number is not between 1 and 200 (5001)"
                               : area == "-AJ/tmp/general" ? "file not found (2)"
                                                           : "no message base of that kind (0)";
    // substr(2) drops the -A, since the message shows the location without its switch: -AX001/tmp/
    // is reported as X001/tmp/.
    EXPECT_EQ(r.output, "\n \xFE Unable to open msg base: " + (area.empty() ? "" : area.substr(2)) +
                            "\n   " + reason + "\n");
    EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
  }
}

TEST_F(PosterE2ETest, NoMatchingFileIsSuccessAndBadSwitchesAreReported) {
  ProcessResult r = Run({"NONE.TMP", AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "\n");
  EXPECT_FALSE(testing::Exists(base + "/msginfo.bbs"));  // no file, no base opened
  // A switch it does not know: nothing is posted, even a file that is there.
  Write("NONE.TMP", "x\r\n");
  // The unknown switch stands after the file name and before the area, yet the file is not posted:
  // the whole command line is checked first.
  r = Run({"NONE.TMP", "-Z1", AreaSwitch()});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.output, "\nInvalid cmd line param: -Z1\nTry 'vdcimprt --help' for the usage.\n");
  EXPECT_FALSE(testing::Exists(base + "/msginfo.bbs"));
  EXPECT_TRUE(testing::Exists(dir / "NONE.TMP"));
}

// On a terminal the marks are UTF-8 unless VELDC_CHARSET says CP437; a pipe gets the
// CP437 bytes unless the charset asks for UTF-8.
TEST_F(PosterE2ETest, ConsoleLinesReachAUtf8TerminalAsUtf8) {
  struct Case {
    bool terminal;
    const char* charset;  // nullptr: not set
    const char* line;
  } cases[] = {
      {true, nullptr, "\xE2\x96\xA0 Unable to open msg base: X1"},
      {true, "UTF-8", "\xE2\x96\xA0 Unable to open msg base: X1"},
      {true, "CP437", "\xFE Unable to open msg base: X1"},
      {false, nullptr, "\xFE Unable to open msg base: X1"},
      {false, "utf8", "\xE2\x96\xA0 Unable to open msg base: X1"},
  };
  // One file serves all the cases, because the unknown area X1 makes each run fail and keep it.
  Write("VELDCHIT.TMP", "x\r\n");
  for (const Case& c : cases) {
    ProcessOptions options;
    options.workingDirectory = dir.str();
    // Where no charset is wanted the variable is removed, so a value from the tester's own
    // environment cannot decide the result.
    if (c.charset != nullptr)
      options.setEnv["VELDC_CHARSET"] = c.charset;
    else
      options.unsetEnv.push_back("VELDC_CHARSET");
    const std::string poster = testing::BinPath("vdcimprt");
    // script runs the command on a pseudo-terminal; -e passes on its exit status and /dev/null
    // takes the recording. The quotes keep a path with blanks in one piece for the shell.
    ProcessResult r =
        c.terminal ? testing::RunProcess(
                         {"script", "-qec", "'" + poster + "' VELDCHIT.TMP -AX1", "/dev/null"}, "",
                         options)
                   : testing::RunProcess({poster, "VELDCHIT.TMP", "-AX1"}, "", options);
    EXPECT_EQ(r.exitStatus, 2);
    // The line is searched for without its end, as a terminal turns a line feed into CR LF.
    EXPECT_NE(r.output.find(c.line), std::string::npos)
        << (c.terminal ? "terminal" : "pipe") << " " << (c.charset ? c.charset : "-") << ": "
        << r.output;
  }
}

// The door names the base with a drive letter and the text file by its full path.
TEST_F(PosterE2ETest, DrivePathsAndAbsoluteFileNamesAsTheDoorPassesThem) {
  fs::create_directories(dir / "RA/MSG");
  fs::create_directory(dir / "door");
  testing::WriteFile(dir / "door/VELDCHIT.007", "Refund of $25.00 requested\r\n");
  ProcessOptions options;
  options.setEnv["VELDC_DRIVE_C"] = dir.str();
  ProcessResult r = Run(
      {dir / "door/VELDCHIT.007", "-TJohn_Q_Sysop", "-AH005C:\\RA\\MSG\\", "-SRefund_Requested"},
      options);
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_FALSE(testing::Exists(dir / "door/VELDCHIT.007"));
  std::vector<HudsonMessage> messages;
  // Read by its plain path, without the drive, which shows that the base was written where the
  // mapping points.
  ASSERT_TRUE(ReadHudsonBoard("005" + dir.str() + "/RA/MSG/", &messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].to, "John Q Sysop");
  EXPECT_EQ(messages[0].subject, "Refund Requested");
  EXPECT_EQ(messages[0].text, "Refund of $25.00 requested\r");
}

}  // namespace
}  // namespace veldc::poster
