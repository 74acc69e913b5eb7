// The kit in a real door process (tests/test_door) talked to over pipes, and over a
// socket for the telnet line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "door/kit/kit.h"
#include "drop_fixtures.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::kit {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using veldc::testing::Conversation;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

std::string Door() {
  return std::string(VELDC_TEST_DIR) + "/veldc_kit_test_door";
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A node directory with a long DOOR.SYS (remote ANSI caller, 45 minutes) and the
// door's arguments for it.
struct Node {
  TempDir dir;
  // The drop file is written before any door can be started from this node. Tests that need
  // another caller change lines of the sample and pass them in.
  explicit Node(std::vector<std::string> doorSys = fixtures::DoorSysLong()) {
    WriteFile(dir / "DOOR.SYS", fixtures::Lines(doorSys));
  }
  std::string log() const { return dir / "TEST.LOG"; }
  // The leaving routine writes this file, so its text shows what the routine did, and its absence
  // shows that the routine did not run.
  std::string hook() const { return dir / "hook.txt"; }
  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> a = {Door(), "-S" + dir.str(), "-L" + log(), "-H" + hook()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  ProcessOptions Options(std::map<std::string, std::string> env = {}) const {
    ProcessOptions o;
    o.workingDirectory = dir.str();
    o.setEnv = std::move(env);
    // Settings in the tester's own environment would change what the door logs or shows. Some
    // tests name one of these variables in env as well, and they rely on the set value winning
    // over the unset.
    o.unsetEnv = {"VELDC_DEBUG", "VELDC_CHARSET", "VELDC_CONSOLE"};
    o.timeout = 60s;
    return o;
  }
  // Writes the keyword file and returns the switch that names it. A node has one such file, so a
  // second call replaces the text of the first.
  std::string Config(const std::string& text) const {
    WriteFile(dir / "KIT.CFG", text);
    return "-C" + (dir / "KIT.CFG");
  }
};

TEST(KitEndToEndTest, LineInputRangesLengthsAndEditing) {
  Node node;
  // The first key picks the prompt and the rest is typed into it. Trace of "Tab\bc\x7fd": a and b,
  // b erased, c, c erased, d, which leaves [ad]. Some literals are split because a hex escape
  // swallows the hex digits after it, and b and d are such digits.
  struct Case {
    const char* name;
    std::string keys;
    std::string shown;
  } cases[] = {
      {"digits only, at most five", "N12a3456789\r", "[12345]"},
      {"backspace and DEL erase",
       "Tab\bc\x7f"
       "d\r",
       "[ad]"},
      {"erasing an empty line does nothing", "T\b\bxy\r", "[xy]"},
      {"cursor keys are not typed", "Tx\x1b[A\x1b[Dy\r", "[xy]"},
      {"at most ten characters", "T0123456789abc\r", "[0123456789]"},
      {"CR LF is one Enter", "Iab\r\ncd\r", "[ab][cd]"},
      {"LF alone ends a line", "Iab\ncd\n", "[ab][cd]"},
      {"control keys are no text",
       "Ta\x01\x02"
       "b\r",
       "[ab]"},
  };
  std::string keys;
  for (const Case& c : cases) keys += c.keys;
  // All the cases run in one door, so keys left over from one case would spoil the next and show
  // there.
  auto r = RunProcess(node.Args(), keys + "Q", node.Options());
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t found = r.output.find(c.shown, at);
    ASSERT_NE(found, std::string::npos) << r.output;
    // Going on past the last match keeps the cases in order and stops one result from serving two
    // of them: [xy] is expected twice, from different keys.
    at = found + 1;
  }
  EXPECT_NE(r.output.find("ab\b \bc\b \bd"), std::string::npos);  // the erase shows on screen
}

TEST(KitEndToEndTest, GetAnswerComparesIgnoringCaseAndReturnsTheKeyAsWritten) {
  Node node;
  // "x" is not allowed and waits; Y comes back as the y written; n as N; Enter as CR.
  auto r = RunProcess(node.Args(), "AxYAnA\rq", node.Options());
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  // The numbers are character codes: 121 is y although Y was typed, 78 is N although n was typed,
  // and 13 is Enter.
  EXPECT_NE(r.output.find("<A:121>"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("<A:78>"), std::string::npos);
  EXPECT_NE(r.output.find("<A:13>"), std::string::npos);
}

TEST(KitEndToEndTest, TypedAheadKeysAreNeverDropped) {
  Node node;
  std::string keys = "B";
  size_t total = 0;
  // 240 lines of 200 characters make 48000, all sent before the door has read the first. The
  // carriage returns and the closing END are not in the total, so one lost key changes the number
  // the door reports.
  for (int i = 0; i < 240; ++i) {
    std::string line(200, static_cast<char>('a' + i % 26));
    keys += line + "\r";
    total += line.size();
  }
  auto r = RunProcess(node.Args(), keys + "END\rQ", node.Options());
  ASSERT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.output.find("<B:" + std::to_string(total) + ">"), std::string::npos);
}

std::string LogWithoutTimes(const std::string& log) {
  // The hour may be padded with a space, so ">  9:05:07  " and "> 19:05:07  " both become "> T  ".
  return std::regex_replace(log, std::regex(R"(> [ 0-9]\d:\d\d:\d\d  )"), "> T  ");
}

TEST(KitEndToEndTest, LogHoldsExactlyTheNamedLinesUnlessDebugging) {
  Node node;
  auto r = RunProcess(node.Args(), "Q", node.Options());
  ASSERT_EQ(r.exitStatus, 0);
  std::string log = LogWithoutTimes(ReadFile(node.log()));
  // regex_match must cover the whole log, so one extra line fails the test. A search for the
  // expected lines would let it through.
  EXPECT_TRUE(
      std::regex_match(log, std::regex("\n----------  \\w{3} \\d\\d \\w{3} \\d\\d, TESTDOOR 1\\.0\n"
                                       "> T  Jane Sample entering door\n"
                                       "> T  Exiting door with errorlevel 0\n")))
      << log;

  auto again = RunProcess(node.Args(), "E", node.Options({{"VELDC_DEBUG", "1"}}));
  // The door leaves with -1. The system keeps only the low eight bits of an exit status, which
  // makes it 255 here, while the log below shows the number as the door gave it.
  EXPECT_EQ(again.exitStatus, 255);
  log = ReadFile(node.log());
  EXPECT_EQ(CountOf(log, "entering door"), 2);  // appended
  EXPECT_NE(log.find("DOOR.SYS read: DOOR.SYS (long)"), std::string::npos) << log;
  EXPECT_NE(log.find("Line: standard input/output"), std::string::npos);
  EXPECT_NE(log.find("Terminal emulation: ANSI"), std::string::npos);
  EXPECT_NE(log.find("Exiting door with errorlevel -1"), std::string::npos);
}

TEST(KitEndToEndTest, InactivityEndsTheDoorWithItsLogLineAndErrorlevel) {
  Node node;
  std::string cfg = node.Config("InactivityTimeout 1\r\nPageDuration 3");
  // A Conversation keeps the door's input open. With RunProcess the input would end after the
  // given keys, and the door would leave for lost carrier before the inactivity limit was reached.
  Conversation door(node.Args({cfg}), node.Options());
  ASSERT_TRUE(door.WaitFor("Cmd> "));
  EXPECT_EQ(door.Wait(30s), kInactivityErrorlevel);
  std::string log = ReadFile(node.log());
  EXPECT_NE(log.find("User keyboard inactivity time limit exceeded, exiting door"),
            std::string::npos);
  // The exit status is checked against the constant and the log against the plain number, so
  // changing the constant's value fails here.
  EXPECT_NE(log.find("Exiting door with errorlevel 113"), std::string::npos);
  EXPECT_EQ(ReadFile(node.hook()), "hook\n");
  EXPECT_NE(door.output().find("<HOOK>"), std::string::npos);  // the leaving routine still talks
}

TEST(KitEndToEndTest, AnIdleCallerDoesNotStopTheLeavingRoutine) {
  Node node;
  Conversation door(node.Args({"-Q", node.Config("InactivityTimeout 1")}), node.Options());
  ASSERT_TRUE(door.WaitFor("Refund? "));             // idle at the menu: the door ends
  EXPECT_EQ(door.Wait(30s), kInactivityErrorlevel);  // idle at the question: it goes on
  // No key was ever sent: the Y is what the question returns when its own wait runs out.
  EXPECT_EQ(ReadFile(node.hook()), "hook\nanswered Y\n");
  std::string log = ReadFile(node.log());
  // A count of one shows that the second idle wait, inside the leaving routine, did not start the
  // exit over again.
  EXPECT_EQ(CountOf(log, "User keyboard inactivity time limit exceeded, exiting door"), 1);
  EXPECT_EQ(CountOf(log, "Exiting door with errorlevel 113"), 1);
}

TEST(KitEndToEndTest, TimeLimitEndsTheDoorAndMaximumDoorTimeCapsTheMinutes) {
  auto lines = fixtures::DoorSysLong();
  // Seconds and minutes are separate lines in this file, and both are cleared so that they agree.
  lines[17] = "0";
  lines[18] = "0";  // no time left
  Node spent(lines);
  // The Y is meant for the leaving routine's question, as the time limit ends the door before its
  // menu takes a key.
  auto r = RunProcess(spent.Args({"-Q"}), "Y", spent.Options());
  EXPECT_EQ(r.exitStatus, kTimeLimitErrorlevel);
  std::string log = ReadFile(spent.log());
  EXPECT_NE(log.find("User's time limit expired, exiting door"), std::string::npos) << log;
  EXPECT_NE(log.find("Exiting door with errorlevel 112"), std::string::npos);
  // The leaving routine's question was still answered.
  EXPECT_EQ(ReadFile(spent.hook()), "hook\nanswered Y\n");

  Node node;
  auto capped = RunProcess(node.Args({node.Config("MaximumDoorTime 30")}), "MQ", node.Options());
  // The drop file gives 45 minutes, so 30 can only come from the keyword file. The local run below
  // would otherwise have 60.
  EXPECT_NE(capped.output.find(";min=30;"), std::string::npos) << capped.output;
  // Also when the kit was started before the keyword file was named.
  capped = RunProcess(
      node.Args({"-EARLY", "-LOCAL", node.Config("MaximumDoorTime 30\r\nSysopName  Pieter")}), "MQ",
      node.Options());
  EXPECT_NE(capped.output.find(";min=30;"), std::string::npos) << capped.output;
  EXPECT_NE(capped.output.find(";sysop=Pieter>"), std::string::npos);
}

TEST(KitEndToEndTest, YieldChecksTheLimitsToo) {
  Node node;
  Conversation door(node.Args({node.Config("InactivityTimeout 1")}), node.Options());
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("<Y>"));
  // No key follows the Y, so it is the inactivity limit that has to end this wait.
  EXPECT_EQ(door.Wait(30s), kInactivityErrorlevel);
}

TEST(KitEndToEndTest, EndOfInputIsCarrierLossAndTheHookRunsOnce) {
  Node node;
  // Keys typed before the end still count; the end comes in the middle of a line.
  auto r = RunProcess(node.Args(), "Tab\rTcd", node.Options());
  // The input holds one finished line and the start of another. [ab] must be shown, and cd must
  // not keep the door waiting for an Enter that cannot come.
  EXPECT_EQ(r.exitStatus, kCarrierLostErrorlevel);
  EXPECT_NE(r.output.find("[ab]"), std::string::npos);
  EXPECT_EQ(ReadFile(node.hook()), "hook\n");
  EXPECT_NE(r.output.find("<HOOK>"), std::string::npos);
  std::string log = ReadFile(node.log());
  EXPECT_EQ(CountOf(log, "Carrier lost, exiting door"), 1);
  EXPECT_NE(log.find("Exiting door with errorlevel 111"), std::string::npos);
}

TEST(KitEndToEndTest, CarrierLostInsideTheLeavingRoutineKeepsTheErrorlevelChosenBefore) {
  Node node;
  // The input ends right after the Q, so the end is first met by the question that -Q adds to the
  // leaving routine. By then errorlevel 0 has been chosen, and it has to stay.
  auto r = RunProcess(node.Args({"-Q"}), "Q", node.Options());
  EXPECT_EQ(r.exitStatus, 0);
  // Its question gets the first (safe) key at once, and it runs to its end, once.
  EXPECT_EQ(ReadFile(node.hook()), "hook\nanswered Y\n");
  std::string log = ReadFile(node.log());
  EXPECT_EQ(CountOf(log, "Carrier lost, exiting door"), 1);
  EXPECT_EQ(CountOf(log, "Exiting door with errorlevel"), 1);
  EXPECT_NE(log.find("Exiting door with errorlevel 0"), std::string::npos);
}

TEST(KitEndToEndTest, HangUpAndTerminationSignalsEndTheDoorThroughTheHook) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    Node node;
    Conversation door(node.Args(), node.Options());
    door.Send("K");
    ASSERT_TRUE(door.WaitFor("<K:"));
    // The output may arrive in pieces. Waiting for the closing bracket makes sure that the process
    // number is whole before it is read.
    ASSERT_TRUE(door.WaitFor(">"));
    std::smatch m;
    // The match results point into the string that was searched, so it needs a name that lives as
    // long as m does.
    std::string out = door.output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("<K:(\\d+)>")));
    // The prompt shows that the door has finished the command and is about to wait for a key,
    // which is the state the signal should meet.
    ASSERT_TRUE(door.WaitFor("Cmd> "));
    kill(std::stoi(m[1]), sig);  // while the door waits for a key
    EXPECT_EQ(door.Wait(30s), kCarrierLostErrorlevel);
    EXPECT_EQ(ReadFile(node.hook()), "hook\n");
    EXPECT_NE(ReadFile(node.log()).find("Carrier lost, exiting door"), std::string::npos);
  }
  Node node;  // a signal that comes while the door is busy is seen at its next kit call
  auto r = RunProcess(node.Args(), "S", node.Options());
  EXPECT_EQ(r.exitStatus, kCarrierLostErrorlevel);
  EXPECT_EQ(ReadFile(node.hook()), "hook\n");
}

TEST(KitEndToEndTest, AnOutputSideThatIsGoneEndsTheWaitForAKeyAsCarrierLoss) {
  Node node;  // the inactivity limit is minutes away; input stays open
  Conversation door(node.Args(), node.Options());
  ASSERT_TRUE(door.WaitFor("Cmd> "));
  door.CloseOutput();
  // Ten seconds is well below the inactivity limit, so the door must notice the closed pipe by
  // itself while it waits for a key.
  EXPECT_EQ(door.Wait(10s), kCarrierLostErrorlevel);
  EXPECT_NE(ReadFile(node.log()).find("Carrier lost, exiting door"), std::string::npos);
  EXPECT_EQ(ReadFile(node.hook()), "hook\n");
}

TEST(KitEndToEndTest, ChildProgramsRunWithoutAShellAndTheirOutputNeverReachesTheCaller) {
  Node node;
  // The result gives whether the program was started, then its exit status: false runs and returns
  // 1, and a missing program gives 0 and -1. In the last case the semicolon has no meaning without
  // a shell, so printf merely gets "%s;", "touch" and "pwned" as arguments.
  struct Case {
    const char* command;
    const char* result;
  } cases[] = {
      {"printf CHILD-OUTPUT", "<R:1,0>"},
      {"false", "<R:1,1>"},
      {"no-such-program-veldc x", "<R:0,-1>"},
      {"printf %s; touch pwned", "<R:1,0>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto r = RunProcess(node.Args(), "RQ", node.Options({{"VELDC_TEST_COMMAND", c.command}}));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.output.find(c.result), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("CHILD-OUTPUT"), std::string::npos);
    // Standard error is a pipe here, which a BBS may copy to the caller: no console.
    EXPECT_EQ(r.errors.find("CHILD-OUTPUT"), std::string::npos);
  }
  // The door's working directory is the node's, so this is where a shell would have created the
  // file.
  EXPECT_FALSE(veldc::testing::Exists(node.dir / "pwned"));

  // With a console file named, the child writes there.
  std::string console = node.dir / "console.txt";
  auto r = RunProcess(
      node.Args(), "RLQ",
      node.Options({{"VELDC_TEST_COMMAND", "printf CHILD-OUTPUT"}, {"VELDC_CONSOLE", console}}));
  EXPECT_EQ(r.output.find("CHILD-OUTPUT"), std::string::npos);
  EXPECT_EQ(r.output.find("LOCAL ONLY"), std::string::npos);
  // The whole file is compared, so the order counts as well: the child's text has no line end, and
  // the door's local line follows it directly.
  EXPECT_EQ(ReadFile(console), "CHILD-OUTPUTLOCAL ONLY\n");

  // What the door showed before the child comes before the child's own output, also
  // when the keys were typed ahead and the door never waited in between.
  std::filesystem::remove(console);
  r = RunProcess(
      node.Args(), "LRQ",
      node.Options({{"VELDC_TEST_COMMAND", "printf CHILD-OUTPUT"}, {"VELDC_CONSOLE", console}}));
  EXPECT_EQ(ReadFile(console), "LOCAL ONLY\nCHILD-OUTPUT");
}

TEST(KitEndToEndTest, DropFileIsWrittenBackAtExit) {
  Node node;
  std::string before = ReadFile(node.dir / "DOOR.SYS");
  auto r = RunProcess(node.Args(), "WQ", node.Options());
  ASSERT_EQ(r.exitStatus, 0);
  auto lines = fixtures::DoorSysLong();
  lines[14] = "100";
  lines[24] = "06/30/01";
  // Comparing the whole file proves that the two changed lines were written and that the others,
  // with their line ends, came through as they were. Index 14 was 50 and index 24 was 12/31/95.
  EXPECT_EQ(ReadFile(node.dir / "DOOR.SYS"), fixtures::Lines(lines));
  EXPECT_NE(before, ReadFile(node.dir / "DOOR.SYS"));
}

TEST(KitEndToEndTest, ADoorReturningFromMainKeepsItsStatusAndStillWritesBack) {
  Node node;
  auto r = RunProcess(node.Args(), "WX", node.Options());
  EXPECT_EQ(r.exitStatus, 7);
  // The sample has no line that is just 100, so finding one with line ends on both sides means the
  // new value was written.
  EXPECT_NE(ReadFile(node.dir / "DOOR.SYS").find("\r\n100\r\n"), std::string::npos);
  EXPECT_FALSE(veldc::testing::Exists(node.hook()));  // its statics may be gone by then
}

TEST(KitEndToEndTest, RetriesOfASharedFileShowInTheDebugLog) {
  Node node;
  platform::File held;
  // The file is locked before the door starts, so that its first attempt to open it has to fail.
  ASSERT_EQ(
      held.Open(node.dir / "DOOR.SYS", {platform::Access::kReadWrite, platform::Share::kDenyAll}),
      0);
  // The watch begins after this test's own open and before the door runs. Set up later, it could
  // miss the door's first close and wait in vain.
  veldc::testing::CloseWatch tried(node.dir / "DOOR.SYS");
  Conversation door(node.Args(), node.Options({{"VELDC_DEBUG", "1"}}));
  // The door's first open was refused (and closed again): it tries again.
  ASSERT_TRUE(tried.WaitForClose()) << door.output() << door.errors();
  held.Close();  // the BBS lets go of it
  door.Send("MQ");
  ASSERT_TRUE(door.WaitFor("<M:name=Jane Sample;"));
  EXPECT_EQ(door.Wait(), 0);
  std::string log = ReadFile(node.log());
  EXPECT_NE(log.find("Retry 1 opening"), std::string::npos) << log;
}

TEST(KitEndToEndTest, AWriteBackThatFailsIsLogged) {
  Node node;
  Conversation door(node.Args(), node.Options());
  door.Send("W");
  // The answer shows that the door has read the drop file and holds a change to write. Removing
  // the file earlier could end the door for want of a drop file.
  ASSERT_TRUE(door.WaitFor("<W>"));
  std::filesystem::remove(node.dir / "DOOR.SYS");  // the BBS took it away meanwhile
  door.Send("Q");
  // The failed write is only logged, and the errorlevel stays 0.
  EXPECT_EQ(door.Wait(), 0);
  std::string log = ReadFile(node.log());
  EXPECT_NE(log.find("Unable to write the caller's data back to the drop file: cannot open"),
            std::string::npos)
      << log;
}

TEST(KitEndToEndTest, NoDropFileEndsWithItsOwnErrorlevelNamingTheDirectory) {
  TempDir empty;
  ProcessOptions o;
  o.workingDirectory = empty.str();
  // Without -L the log gets the door's own name in the working directory, which here is also the
  // directory searched for drop files.
  auto r = RunProcess({Door(), "-S" + empty.str()}, "", o);
  EXPECT_EQ(r.exitStatus, kNoDropFileErrorlevel);
  EXPECT_NE(r.output.find(empty.str()), std::string::npos) << r.output;
  std::string log = ReadFile(empty / "TESTDOOR.LOG");
  EXPECT_NE(log.find("No usable drop file"), std::string::npos) << log;
  EXPECT_NE(log.find("Exiting door with errorlevel 110"), std::string::npos);
}

TEST(KitEndToEndTest, ColoursFollowTheCallersTerminal) {
  Node ansi;
  auto r = RunProcess(ansi.Args(), "CQ", ansi.Options());
  // The red text is bright on black, and the second sequence puts the normal colour back. The last
  // three bytes are the code page 437 box characters that the UTF-8 runs below expect as U+2554,
  // U+2550 and U+2557.
  EXPECT_NE(r.output.find("\x1b[0;1;31;40mRED\x1b[0;37;40m \xC9\xCD\xBB"), std::string::npos);

  auto lines = fixtures::DoorSysLong();
  lines[19] = "NG";
  Node ascii(lines);
  r = RunProcess(ascii.Args(), "CZQ", ascii.Options());
  EXPECT_NE(r.output.find("RED \xC9\xCD\xBB"), std::string::npos);
  // One escape character anywhere in the output fails this, not just one near the coloured text.
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos);

  // The typed bytes are UTF-8 too, two for the first character and three for the second, and they
  // must come back as two characters.
  r = RunProcess(ansi.Args({"-UTF8"}), "CU\xC3\xA9\xE2\x95\x94\rQ", ansi.Options());
  EXPECT_NE(r.output.find("RED\x1b[0;37;40m \u2554\u2550\u2557"), std::string::npos);
  EXPECT_NE(r.output.find("[\u00e9\u2554]"), std::string::npos) << r.output;
  r = RunProcess(ansi.Args(), "CQ", ansi.Options({{"VELDC_CHARSET", "UTF-8"}}));
  EXPECT_NE(r.output.find("\u2554"), std::string::npos);
}

TEST(KitEndToEndTest, DisplayFilesByTerminalAndName) {
  // A name without an extension gets the one that suits the caller's terminal, and a name with an
  // extension is taken as it stands: NG with menu.ans shows the ANSI file. A name that matches no
  // file gives 0.
  struct Case {
    const char* graphics;
    const char* file;
    const char* shown;
  } cases[] = {
      {"GR", "MENU", "ansi menu"},     {"NG", "MENU", "ascii menu"}, {"RIP", "MENU", "rip menu"},
      {"NG", "menu.ans", "ansi menu"}, {"GR", "NONE", "<F:0>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.graphics) + " " + c.file);
    auto lines = fixtures::DoorSysLong();
    lines[19] = c.graphics;
    Node node(lines);
    // The three names differ in case from those asked for, so the lookup has to ignore case. Byte
    // 0x1A ends the text to be shown, and what follows it must not reach the caller.
    WriteFile(node.dir / "MENU.ANS", "ansi menu\x1aSAUCE");
    WriteFile(node.dir / "menu.asc", "ascii menu");
    WriteFile(node.dir / "Menu.Rip", "rip menu");
    auto r = RunProcess(node.Args(), "FQ", node.Options({{"VELDC_TEST_FILE", c.file}}));
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("SAUCE"), std::string::npos);
  }
}

TEST(KitEndToEndTest, KeywordFileNamesTheSysopAndPagingFollowsItsHours) {
  Node node;
  // Hours from 00:00 to 00:00 leave no time for paging. All seven days are listed so that the
  // result does not depend on the day the test runs.
  std::string noPaging;
  for (const char* day :
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
    noPaging += std::string(day) + "PagingHours   00:00 00:00\r\n";
  auto r = RunProcess(node.Args({node.Config("SysopName  Pieter Smit\r\n" + noPaging)}), "MPQ",
                      node.Options());
  EXPECT_NE(r.output.find(";sysop=Pieter Smit>"), std::string::npos);
  EXPECT_NE(r.output.find("Pieter Smit is not available for chat at this time."), std::string::npos)
      << r.output;

  // In hours (all day when not given) nobody answers a remote page.
  const std::string console = node.dir / "console.txt";
  // This keyword file replaces the one with the empty hours and names no sysop, which is why the
  // page below speaks of "The sysop". The short duration keeps the unanswered page brief.
  r = RunProcess(node.Args({node.Config("PageDuration 1")}), "Pneed help\rQ",
                 node.Options({{"VELDC_CONSOLE", console}}));
  EXPECT_NE(r.output.find("Paging The sysop ."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("not available right now"), std::string::npos);
  const std::string shown = ReadFile(console);
  EXPECT_NE(shown.find("is paging you: need help"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\a"), std::string::npos);  // the beep is local
  EXPECT_EQ(r.output.find("\a"), std::string::npos);
}

TEST(KitEndToEndTest, LocalModeChatWithBothColoursAndSysopKeys) {
  TempDir dir;
  ProcessOptions o;
  o.workingDirectory = dir.str();
  o.unsetEnv = {"VELDC_CONSOLE"};
  WriteFile(
      dir / "KIT.CFG",
      "ChatUserColour  bright blue on blue\r\nChatSysopColour  green on black\r\nPageDuration 20");
  Conversation door({Door(), "-LOCAL", "-C" + (dir / "KIT.CFG"), "-L" + (dir / "L.LOG")}, o);
  door.Send("M");
  ASSERT_TRUE(door.WaitFor("<M:name=Local Sysop;baud=0;ansi=1;min=60;kind=0;"));
  door.Send("Pneed help\r");
  ASSERT_TRUE(door.WaitFor("Paging"));
  // Alt with a letter arrives as an escape and then the letter. The literal is split because c is
  // a hex digit and would be taken into the escape.
  door.Send(
      "\x1b"
      "c");  // Alt-C: the sysop answers
  ASSERT_TRUE(door.WaitFor("is here to chat with you."));
  // Tab changes who is typing and a lone escape ends the chat. The sysop begins, so hi comes in
  // the sysop's green on black and yo in the user's bright blue on blue.
  door.Send("hi\tyo\x1b");
  ASSERT_TRUE(door.WaitFor("The chat has ended."));
  ASSERT_TRUE(door.WaitFor("<P>"));
  std::string out = door.output();
  EXPECT_NE(out.find("\x1b[0;32;40mhi\x1b[0;1;34;44myo"), std::string::npos) << out;
  door.Send("\x1bh");  // Alt-H: the sysop ends the call
  EXPECT_EQ(door.Wait(), kSysopHangUpErrorlevel);
  EXPECT_NE(ReadFile(dir / "L.LOG").find("System operator terminating call, exiting door"),
            std::string::npos);
}

// The sysop at a terminal: the door runs on a pseudo-terminal of 25 rows.
class TerminalSession {
 public:
  // Starts the program with a pseudo-terminal as its input, output, error and controlling
  // terminal. The test holds the master side, where it types keys and reads the screen.
  explicit TerminalSession(const std::vector<std::string>& argv, const std::string& dir) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    std::string slaveName = ptsname(master_);
    // O_NOCTTY keeps the test process from taking this as its own terminal. Holding the descriptor
    // open also lets the settings be read after the door has gone.
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);  // kept to look at its settings
    winsize ws{25, 80, 0, 0};
    // Size and settings are dealt with before the fork. The door then finds 25 rows from its
    // start, and before_ cannot already hold the door's raw mode.
    ioctl(master_, TIOCSWINSZ, &ws);
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      // Only the leader of a session that has no terminal can take one, so this must come before
      // TIOCSCTTY.
      setsid();
      int fd = open(slaveName.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      for (int i = 0; i < 3; ++i) dup2(fd, i);
      // _exit ends the child without running the test program's exit handlers or flushing its
      // copied buffers. 126 means the directory failed and 127, below, that the program could not
      // be started.
      if (chdir(dir.c_str()) != 0) _exit(126);
      unsetenv("VELDC_CONSOLE");
      unsetenv("VELDC_CHARSET");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~TerminalSession() {
    // A status of -2 means that Wait has not run. Once it has, the process number may belong to
    // another process and must not be killed.
    if (pid_ > 0 && status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }
  void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  // Looks for the text from the end of the last match onward, so a chain of calls also checks the
  // order. Searching all that was received finds a text split over two reads. Gives false after 20
  // seconds or when reading fails.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (seen_.find(text, matched_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{master_, POLLIN, 0};
      // The short poll brings the loop back to its deadline check when the door stays silent.
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
    matched_ = seen_.find(text, matched_) + text.size();
    return true;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // -1 stands for an end by a signal. Either value replaces the -2, which tells the destructor
    // that there is nothing left to kill.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  const std::string& seen() const { return seen_; }
  // Compares the local, input and output flags with those saved before the fork. It means
  // something only after Wait, when the door has had its chance to put them back.
  bool SettingsRestored() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
           now.c_oflag == before_.c_oflag;
  }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -2;
  termios before_{};
  std::string seen_;
  size_t matched_ = 0;
};

TEST(KitEndToEndTest, LocalTerminalRawModeUtf8AndStatusLine) {
  TempDir dir;
  TerminalSession door({Door(), "-LOCAL", "-P", "-L" + (dir / "L.LOG")}, dir.str());
  // The caller's area ends above row 25, where the status line stands.
  ASSERT_TRUE(door.WaitFor("\x1b[1;24r"));
  ASSERT_TRUE(door.WaitFor("\x1b[25;1H"));
  ASSERT_TRUE(door.WaitFor("Local Sysop"));
  ASSERT_TRUE(door.WaitFor("60 mins left"));
  ASSERT_TRUE(door.WaitFor("Cmd> "));
  door.Send("C");  // one key, no Enter: raw mode
  ASSERT_TRUE(door.WaitFor("RED\x1b[0;37;40m \u2554\u2550\u2557"));
  door.Send("U\xC3\xA9\x1b[A\r");  // UTF-8 in, a cursor key consumed
  ASSERT_TRUE(door.WaitFor("[\u00e9]"));
  door.Send("Q");
  // This has to be read before waiting for the exit, and it shows the scrolling area being reset
  // on the way out.
  EXPECT_TRUE(door.WaitFor("\x1b[r"));  // the whole screen is given back
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.SettingsRestored());
}

TEST(KitEndToEndTest, RemoteCallersNeverSeeTheStatusLine) {
  Node node;
  auto r = RunProcess(node.Args({"-P"}), "MQ", node.Options());
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output.find("mins left"), std::string::npos);
  // This is how the scrolling area sequence begins. The kit's colours start with a 0 after the
  // bracket, so they do not match it.
  EXPECT_EQ(r.output.find("\x1b[1;"), std::string::npos);
  EXPECT_EQ(r.errors.find("mins left"), std::string::npos);  // the console is no terminal here
}

// The caller on a telnet socket named by DOOR32.SYS.
class SocketCaller {
 public:
  // The test speaks through the first descriptor, and the door inherits the second under the same
  // number.
  SocketCaller() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds_); }
  ~SocketCaller() {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  int DoorEnd() const { return fds_[1]; }
  // Drops the test's copy once the door has its own. If it stayed open, the end of the door would
  // not show as end of input on the caller's side. The -1 keeps the destructor from closing the
  // number again.
  void CloseDoorEnd() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  void Send(const std::string& bytes) { (void)!write(fds_[0], bytes.data(), bytes.size()); }
  // Works like the terminal's WaitFor: searches on from the last match, gives up after 20 seconds,
  // and gives false when the connection ends.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (received_.find(text, matched_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fds_[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fds_[0], buf, sizeof buf);
      if (n <= 0) return false;
      received_.append(buf, static_cast<size_t>(n));
    }
    matched_ = received_.find(text, matched_) + text.size();
    return true;
  }
  const std::string& received() const { return received_; }

 private:
  int fds_[2] = {-1, -1};
  std::string received_;
  size_t matched_ = 0;
};

TEST(KitEndToEndTest, TelnetSocketLine) {
  TempDir dir;
  SocketCaller caller;
  WriteFile(dir / "DOOR32.SYS",
            fixtures::Lines(fixtures::Door32("2", std::to_string(caller.DoorEnd()))));
  ProcessOptions o;
  o.workingDirectory = dir.str();
  o.unsetEnv = {"VELDC_CONSOLE"};
  o.setEnv = {{"VELDC_TEST_COMMAND", "printf CHILD-OUTPUT"}};
  Conversation door({Door(), "-S" + dir.str(), "-L" + (dir / "L.LOG")}, o);
  // This must follow the start of the door, which could not inherit a closed descriptor.
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitFor("Cmd> "));
  // DO BINARY and WILL NAWS get their answers; a window-size report is swallowed.
  caller.Send("\xff\xfd\x00\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0U"s);
  ASSERT_TRUE(caller.WaitFor("Any> "));
  // The length of 6 keeps the NUL that follows the carriage return. On a telnet line the byte 0xFF
  // is sent double, so the two here are one typed character, which the door doubles again when it
  // shows it.
  caller.Send(
      std::string("a\xff\xff"
                  "b\r\0",
                  6));  // 0xFF data, and Enter as CR NUL
  ASSERT_TRUE(
      caller.WaitFor("[a\xff\xff"
                     "b]"));
  caller.Send("Uz\r\n");
  // The NUL after the earlier carriage return must have been dropped, or it would show up in this
  // line.
  ASSERT_TRUE(caller.WaitFor("[z]"));
  caller.Send("R");
  ASSERT_TRUE(caller.WaitFor("<R:1,0>"));
  caller.Send("Q");
  EXPECT_EQ(door.Wait(), 0);
  const std::string& got = caller.received();
  EXPECT_NE(got.find("\xff\xfb\x00"s), std::string::npos);  // WILL BINARY
  EXPECT_NE(got.find("\xff\xfe\x1f"), std::string::npos);   // DONT NAWS
  EXPECT_EQ(got.find("CHILD-OUTPUT"), std::string::npos);
  EXPECT_EQ(door.output(), "");  // nothing went to standard output
  // With the caller on a socket, standard error serves as the console. In the runs over standard
  // input and output it gets no child output.
  EXPECT_NE(door.errors().find("CHILD-OUTPUT"), std::string::npos);
}

TEST(KitEndToEndTest, Door32HandleThatIsNotOpenFallsBackToStandardInputAndOutput) {
  TempDir dir;
  // The type says telnet, but the number belongs to no open descriptor, so the door has to use the
  // pipes that RunProcess gives it.
  WriteFile(dir / "DOOR32.SYS", fixtures::Lines(fixtures::Door32("2", "987")));
  ProcessOptions o;
  o.workingDirectory = dir.str();
  o.setEnv = {{"VELDC_CONSOLE", dir / "console.txt"}};
  auto r = RunProcess({Door(), "-S" + dir.str()}, "MQ", o);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.output.find("<M:name=Jane Sample;"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "console.txt").find("not open"), std::string::npos);
  // The warning goes to the named console file, so standard error stays empty.
  EXPECT_EQ(r.errors, "");
}

// A handle that cannot be read (here standard output and standard error, pipes the
// door may only write) would leave the door waiting for keys that never come.
TEST(KitEndToEndTest, Door32HandleThatCannotBeReadEndsAtOnceWithTheNoLineErrorlevel) {
  for (const char* handle : {"1", "2"}) {
    SCOPED_TRACE(handle);
    TempDir dir;
    WriteFile(dir / "DOOR32.SYS", fixtures::Lines(fixtures::Door32("2", handle)));
    ProcessOptions o;
    o.workingDirectory = dir.str();
    o.unsetEnv = {"VELDC_CONSOLE", "VELDC_DEBUG"};
    o.timeout = 20s;
    auto start = std::chrono::steady_clock::now();
    auto r = RunProcess({Door(), "-S" + dir.str()}, "MQ", o);
    // The test's own limit is 20 seconds, so a door that waited for keys would fail here as well
    // as by its exit status.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(r.exitStatus, kNoLineErrorlevel);
    EXPECT_EQ(r.output.find("<M:"), std::string::npos) << r.output;
    std::string log = ReadFile(dir / "TESTDOOR.LOG");
    // The log tells this ending from a missing drop file, which also leaves with errorlevel 110.
    EXPECT_NE(log.find("DOOR32.SYS names connection "s + handle +
                       ", which cannot be both read and written"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Exiting door with errorlevel 110"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace veldc::kit
