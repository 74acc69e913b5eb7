// The bridges in bridges/, run as the door runs them, against stand-ins for smbutil,
// wwivutil and node that record their arguments and the file they were handed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "test_support.h"
#include "test_tools.h"

namespace veldc {
namespace {

namespace fs = std::filesystem;
using testing::Exists;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

// Names of files under bridges/. The script checks at the end go through this list, so a new
// bridge is covered by them once it is added here.
const char* const kBridges[] = {"synchronet-post", "wwiv-post", "wwiv-upgrade", "enigma-post",
                                "enigma-upgrade"};

// Every stand-in: one line per run with its name, each argument in brackets (a bridge's
// temporary file as <tmp>) and its working directory; the file it was to import (an
// "e<file>" word of smbutil, the last word of wwivutil and of node) is copied, since
// the bridge removes it.
constexpr const char* kStandIn =
    "#!/bin/sh\n"
    "me=$(basename \"$0\")\n"
    "{ printf '%s' \"$me\"; for a in \"$@\"; do case $a in \"$TMPDIR\"/*) a='<tmp>';; "
    "e\"$TMPDIR\"/*) a='e<tmp>';; esac; printf ' [%s]' \"$a\"; done\n"
    "  printf ' in [%s]\\n' \"$(pwd)\"; } >> \"$RECORD_DIR/calls\"\n"
    "for a in \"$@\"; do last=$a; done\n"
    "case $me in\n"
    "  smbutil) for a in \"$@\"; do case $a in e*) cp \"${a#e}\" \"$RECORD_DIR/handed\";; esac; "
    "done ;;\n"
    "  *) [ -f \"$last\" ] && cp \"$last\" \"$RECORD_DIR/handed\" ;;\n"
    "esac\n"
    "exit \"${STANDIN_STATUS:-0}\"\n";

// Quotes, "$", backquotes, a backslash and blanks: none of it may mean anything.
const std::string kName = "Jane \"Q\" O'Brien $HOME `touch pwned` $(touch pwned) \\ end";

// A message as the door writes it: CR LF lines, a poster setting line and a control line.
const std::string kText =
    "\r\n Jane: \r\n%SYour_New_Access\r\n\x01KLUDGE\r\n Level \xAB \xCD\xFE 50\r\nlast";

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "bbs");
    fs::create_directories(dir / "door");
    fs::create_directories(dir / "tmp");
    // One script serves under three names and tells from its own name which argument holds the
    // file. It must be executable, or the search through PATH would pass it by.
    for (const char* tool : {"smbutil", "wwivutil", "node"}) {
      WriteFile(dir / ("bin/" + std::string(tool)), kStandIn);
      chmod((dir / ("bin/" + std::string(tool))).c_str(), 0755);
    }
    WriteFile(Text(), kText);
  }

  static std::string Bridge(const std::string& name) {
    return std::string(VELDC_SOURCE_DIR) + "/bridges/" + name;
  }
  // The text lies in door and not in tmp, so a test can tell whether a bridge removed the message,
  // its own temporary file, or both.
  std::string Text() const { return dir / "door/VELDCHIT.003"; }

  // Runs a bridge from the door directory in a fixed environment, with the values of the case laid
  // over the defaults. An empty value replaces a default with empty text; it does not remove the
  // variable.
  ProcessResult Run(const std::string& bridge, std::vector<std::string> args,
                    const std::map<std::string, std::string>& env = {}) {
    args.insert(args.begin(), Bridge(bridge));
    ProcessOptions options;
    options.workingDirectory = dir / "door";
    options.setEnv = {{"PATH", dir / "bin:/usr/bin:/bin"},
                      {"RECORD_DIR", dir.str()},
                      {"SBBS_DATA_DIR", dir / "bbs/data"},
                      {"WWIV_DIR", dir / "bbs"},
                      {"ENIGMA_DIR", dir / "bbs"},
                      {"VELDC_USER_NUMBER", "37"},
                      {"VELDC_USER_NAME", kName},
                      {"VELDC_NODE", "3"},
                      {"TMPDIR", dir / "tmp"},
                      {"LC_ALL", "C"}};
    // Keeps settings of the surrounding shell out of the tests. Some cases set one of these names
    // themselves, so they count on a set value winning over this list.
    options.unsetEnv = {"VELDC_TO_SYSOP", "VELDC_DROP_FILE", "VELDC_WWIV_ASV",
                        "VELDC_ENIGMA_GROUPS", "VELDC_ENIGMA_SYSOP"};
    for (const auto& [name, value] : env) options.setEnv[name] = value;
    return RunProcess(args, "", options);
  }

  std::string Calls() const { return Exists(dir / "calls") ? ReadFile(dir / "calls") : ""; }
  // The copy of an earlier case stays until the next one replaces it, so it says something about
  // the current case only once the recorded call has been checked.
  std::string Handed() const { return ReadFile(dir / "handed"); }

  // The fields of the JSON that was handed over, read by an independent parser.
  std::map<std::string, std::string> JsonFields() const {
    // Keys and values come back each ended by a NUL, because the message body itself holds line
    // breaks and quotes that could not serve as separators.
    ProcessResult r =
        RunProcess({"python3", "-c",
                    "import json,sys\n"
                    "for k, v in json.load(open(sys.argv[1], encoding='utf-8')).items():\n"
                    "  sys.stdout.buffer.write((k + '\\0' + v + '\\0').encode('utf-8'))",
                    dir / "handed"},
                   "");
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    std::map<std::string, std::string> fields;
    for (size_t at = 0; at < r.output.size();) {
      size_t key = r.output.find('\0', at);
      size_t value = r.output.find('\0', key + 1);
      // Stops at an incomplete pair. When no key was found, key + 1 wraps to 0 and the second
      // search merely starts over, so testing both results afterwards is enough.
      if (key == std::string::npos || value == std::string::npos) break;
      fields[r.output.substr(at, key - at)] = r.output.substr(key + 1, value - key - 1);
      at = value + 1;
    }
    return fields;
  }

  // The DOOR.SYS an ENiGMA½ node leaves: its user name on line 36.
  std::string DoorSysWithLogin(const std::string& node, const std::string& login) const {
    std::string text;
    for (int line = 1; line <= 52; ++line)
      text += (line == 36 ? login : line == 10 ? "Jane Sample" : "0") + std::string("\r\n");
    const std::string path = dir / (node + "/DOOR.SYS");
    fs::create_directories(dir / node);
    WriteFile(path, text);
    return path;
  }

  TempDir dir;
};

// What is left of kText for smbutil and wwivutil: the "%S" line and the line starting with 0x01
// are gone, the last line has gained its CR LF, and the bytes above 0x7F are unchanged.
const std::string kMessageLines = "\r\n Jane: \r\n Level \xAB \xCD\xFE 50\r\nlast\r\n";

// The command a stand-in recorded last run, without its working directory.
std::string Command(const std::string& calls) {
  // Cuts at the first working directory, so the file should hold a single run. With no run
  // recorded the search finds nothing and the result is empty.
  return calls.substr(0, calls.find(" in ["));
}

TEST_F(BridgeTest, PostsGoToTheCallersUserNumberAndTheSysopsAsTheRealToolsTakeThem) {
  struct Case {
    const char* bridge;
    bool toSysop;
    std::string call;
  } cases[] = {
      {"synchronet-post", false,
       "smbutil [-t" + kName + "] [-u37] [-fSysop] [-sYour New Access] [e<tmp>] [" +
           (dir / "bbs/data/mail") + "]"},
      {"synchronet-post", true,
       "smbutil [-tPieter Smit] [-u1] [-fSysop] [-sYour New Access] [e<tmp>] [" +
           (dir / "bbs/data/mail") + "]"},
      {"wwiv-post", false,
       "wwivutil [--bbsdir=" + (dir / "bbs") +
           "] [email] [add] [--from_usernum=1] [--to=37] [--title=Your New Access] [<tmp>]"},
      {"wwiv-post", true,
       "wwivutil [--bbsdir=" + (dir / "bbs") +
           "] [email] [add] [--from_usernum=1] [--to=1] [--title=Your New Access] [<tmp>]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bridge) + (c.toSysop ? " to the sysop" : " to the caller"));
    fs::remove(dir / "calls");
    // Written anew for each case, because a bridge that succeeds deletes it.
    WriteFile(Text(), kText);
    std::map<std::string, std::string> env;
    if (c.toSysop) env["VELDC_TO_SYSOP"] = "1";
    // The subject in the arguments differs from the one in the text, and the expected calls show
    // that the "%S" line wins, with its underscores turned into blanks. The area appears in none
    // of the calls. The name after "-T" is used only for synchronet-post to the sysop; the
    // caller's name comes from the environment.
    ProcessResult r = Run(
        c.bridge,
        {Text(), c.toSysop ? "-TPieter_Smit" : "-TJane_Sample", "-AH001C:\\MSG\\", "-SYour_Access"},
        env);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(Command(Calls()), c.call);
    EXPECT_EQ(Handed(), kMessageLines);
    // The removed text file is the sign of a successful post; after a failure it has to be still
    // there.
    EXPECT_FALSE(Exists(Text()));
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    // A shell that evaluated the caller's name would run its "touch pwned" and leave this file in
    // the working directory.
    EXPECT_FALSE(Exists(dir / "door/pwned"));
  }
}

// ENiGMA½ takes UTF-8 JSON; its user name is DOOR.SYS line 36 when that is there.
TEST_F(BridgeTest, EnigmaPostWritesUtf8JsonToTheUserNameOfItsDropFile) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string to;
  } cases[] = {
      {{}, kName},
      {{{"VELDC_DROP_FILE", DoorSysWithLogin("node1", "jinx \"the\" $cat  ")}},
       "jinx \"the\" $cat"},
      {{{"VELDC_DROP_FILE", DoorSysWithLogin("node2", "")}}, kName},
      {{{"VELDC_DROP_FILE", dir / "gone/DOOR.SYS"}}, kName},
      {{{"VELDC_TO_SYSOP", "1"}}, "Pieter Smit"},
      {{{"VELDC_TO_SYSOP", "1"}, {"VELDC_ENIGMA_SYSOP", "sysop"}}, "sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    WriteFile(Text(), kText + "\r\nquote \" backslash \\ tab\t.");
    // The sysop's name is passed in each case, so a bridge that took it for a post to the caller
    // would be noticed.
    ProcessResult r =
        Run("enigma-post", {Text(), "-TPieter_Smit", "-AH001", "-SYour_Access"}, c.env);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(Command(Calls()), "node [oputil.js] [mb] [post] [<tmp>]");
    EXPECT_NE(Calls().find(" in [" + (dir / "bbs") + "]"), std::string::npos) << Calls();
    // The body is converted from code page 437: 0xAB becomes C2 BD, 0xCD becomes E2 95 90 and 0xFE
    // becomes E2 96 A0. Unlike the other two bridges, this one adds no line end after the last
    // line. The whole map is compared, so an extra field fails as well.
    const std::map<std::string, std::string> expected = {
        {"to", c.to},
        {"from", "Sysop"},
        {"subject", "Your New Access"},
        {"areaTag", "private_mail"},
        {"body",
         "\r\n Jane: \r\n Level \xC2\xBD \xE2\x95\x90\xE2\x96\xA0 50\r\nlast\r\nquote \" "
         "backslash \\ tab\t."}};
    EXPECT_EQ(JsonFields(), expected);
    EXPECT_FALSE(Exists(Text()));
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_FALSE(Exists(dir / "door/pwned"));
    fs::remove(dir / "calls");
  }
}

// A tool that fails, or a caller the BBS cannot be told about, leaves the text for the
// door to keep.
TEST_F(BridgeTest, APostThatDidNotHappenKeepsTheTextFile) {
  // In the first three cases the tool runs and reports an error. In the others a needed setting is
  // empty or the user number is not a plain number, and the bridge has to give up before it starts
  // a tool.
  struct Case {
    const char* bridge;
    std::map<std::string, std::string> env;
    bool toolRuns;
  } cases[] = {
      {"synchronet-post", {{"STANDIN_STATUS", "1"}}, true},
      {"wwiv-post", {{"STANDIN_STATUS", "2"}}, true},
      {"enigma-post", {{"STANDIN_STATUS", "1"}}, true},
      {"synchronet-post", {{"VELDC_USER_NUMBER", ""}}, false},
      {"wwiv-post", {{"VELDC_USER_NUMBER", "37; rm -rf /"}}, false},
      {"synchronet-post", {{"SBBS_DATA_DIR", ""}}, false},
      {"wwiv-post", {{"WWIV_DIR", ""}}, false},
      {"enigma-post", {{"ENIGMA_DIR", ""}}, false},
  };
  for (const Case& c : cases) {
    // Each case sets exactly one variable, so the first entry of the map describes it.
    SCOPED_TRACE(c.bridge + (" " + c.env.begin()->first + "=" + c.env.begin()->second));
    fs::remove(dir / "calls");
    ProcessResult r = Run(c.bridge, {Text(), "-TJane_Sample", "-AH001", "-SYour_Access"}, c.env);
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_NE(r.errors.find(c.bridge), std::string::npos) << r.errors;  // it says why
    // The text is written once, in SetUp, and not again between cases: each failed post must leave
    // it complete for the next.
    EXPECT_EQ(ReadFile(Text()), kText);
    EXPECT_EQ(Calls().empty(), !c.toolRuns) << Calls();
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  }
}

TEST_F(BridgeTest, WwivUpgradeAppliesTheAutoValidationRecordOfTheNewLevel) {
  // The bridge takes the user number first, then the name, the old level and the new level. The
  // shorter cases below stop after these four.
  const std::vector<std::string> purchase = {"37",
                                             kName,
                                             "20",
                                             "50",
                                             "12-31-27",
                                             "X------X",
                                             "--------",
                                             "--------",
                                             "-------X",
                                             "110",
                                             "3",
                                             "1",
                                             "Level 50 \"for\" $a `year`"};
  // Pairs of level and record number. The new level 50 must pick record 3 and not be confused with
  // 500; in the case without a match, neither "5:3" nor "*:4" may stand in for it.
  const std::string asv = "30:2 50:3 500:9";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string call;
  } cases[] = {
      {purchase,
       {{"VELDC_WWIV_ASV", asv}},
       0,
       "wwivutil [--bbsdir=" + (dir / "bbs") + "] [users] [asv] [--user=37] [--asv=3]"},
      {purchase, {{"VELDC_WWIV_ASV", asv}, {"STANDIN_STATUS", "4"}}, 1, "wwivutil"},
      {purchase, {{"VELDC_WWIV_ASV", "30:2 5:3 *:4"}}, 1, ""},        // no record for 50
      {{"37", kName, "50", "50"}, {{"VELDC_WWIV_ASV", asv}}, 0, ""},  // the level stayed
      {{"", kName, "20", "50"}, {{"VELDC_WWIV_ASV", asv}}, 1, ""},    // no user number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + " " + std::to_string(c.status));
    fs::remove(dir / "calls");
    ProcessResult r = Run("wwiv-upgrade", c.args, c.env);
    EXPECT_EQ(r.exitStatus, c.status) << r.errors;
    // Compares only as much as the case gives, so "wwivutil" alone just asks that the tool ran. An
    // empty text would match anything here, hence the separate check below it. The tool's status 4
    // reaches the door as 1.
    EXPECT_EQ(Command(Calls()).substr(0, c.call.size()), c.call);
    if (c.call.empty()) {
      EXPECT_EQ(Calls(), "");
    }
  }
}

TEST_F(BridgeTest, EnigmaUpgradeAddsTheGroupsOfTheNewLevelToTheUserName) {
  // A level may be listed more than once: 50 gives one call for vip and then one for gold, in the
  // order of the list. Level 40 has no entry and is an error, while an unchanged level succeeds
  // without a call.
  const std::string groups = "30:users 50:vip 50:gold";
  const std::string drop = DoorSysWithLogin("node3", "jinx $x");
  // The whole record is compared in this test, including the working directory, since oputil.js
  // has to be started from the BBS directory.
  const std::string in = " in [" + (dir / "bbs") + "]\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string calls;
  } cases[] = {
      {{"37", kName, "20", "50"},
       {{"VELDC_ENIGMA_GROUPS", groups}},
       0,
       "node [oputil.js] [user] [group] [" + kName + "] [+vip]" + in +
           "node [oputil.js] [user] [group] [" + kName + "] [+gold]" + in},
      {{"37", kName, "20", "30"},
       {{"VELDC_ENIGMA_GROUPS", groups}, {"VELDC_DROP_FILE", drop}},
       0,
       "node [oputil.js] [user] [group] [jinx $x] [+users]" + in},
      {{"37", kName, "20", "30"},
       {{"VELDC_ENIGMA_GROUPS", groups}, {"STANDIN_STATUS", "1"}},
       1,
       "node [oputil.js] [user] [group] [" + kName + "] [+users]" + in},
      {{"37", kName, "20", "40"}, {{"VELDC_ENIGMA_GROUPS", groups}}, 1, ""},
      {{"37", kName, "50", "50"}, {{"VELDC_ENIGMA_GROUPS", groups}}, 0, ""},
      // oputil.js would take it for an option of its own.
      {{"37", "--help", "20", "30"}, {{"VELDC_ENIGMA_GROUPS", groups}}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    fs::remove(dir / "calls");
    ProcessResult r = Run("enigma-upgrade", c.args, c.env);
    EXPECT_EQ(r.exitStatus, c.status) << r.errors;
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_FALSE(Exists(dir / "door/pwned"));
    // The tool is started from the BBS directory, so an evaluated name could leave its file there
    // as well as in the door directory.
    EXPECT_FALSE(Exists(dir / "bbs/pwned"));
  }
}

TEST(BridgeScriptTest, EachIsAnExecutablePosixShellScriptThatShellcheckPasses) {
  std::vector<std::string> paths;
  for (const char* bridge : kBridges) {
    const std::string path = std::string(VELDC_SOURCE_DIR) + "/bridges/" + bridge;
    paths.push_back(path);
    ASSERT_TRUE(Exists(path)) << path;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << path;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with that line.
    EXPECT_EQ(ReadFile(path).rfind("#!/bin/sh\n", 0), 0u) << path;
    // With "-n" the shell parses the script without running it, so no BBS tool or environment is
    // needed.
    ProcessResult r = RunProcess({"/bin/sh", "-n", path}, "");
    EXPECT_EQ(r.exitStatus, 0) << path << r.errors;
  }
  VELDC_NEED_TOOL("shellcheck");
  // One run covers all the scripts. "-s sh" holds them to plain POSIX shell, and a finding in one
  // of them makes the exit status nonzero.
  std::vector<std::string> argv = {"shellcheck", "-s", "sh"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  ProcessResult r = RunProcess(argv, "");
  EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
}

}  // namespace
}  // namespace veldc
