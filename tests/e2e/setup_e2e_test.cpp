// vdcsetup in a real terminal (a tmux session of its own, keys sent with send-keys),
// and the door reading what it wrote: the setup, the options and the accounts it
// compacts while a caller is in the door.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/setup_record.h"
#include "shared/stock_record.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc {
namespace {

using testing::BinPath;
using testing::Conversation;
using testing::Exists;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

// The limit for each prompt of the door. The tmux side goes by the 15 seconds that WaitFor takes
// when no time is given.
constexpr auto kPatience = std::chrono::seconds(30);

// Polls done() every 50 ms against the steady clock, so a change of the system time neither
// shortens nor stretches the wait. The condition runs many times over and must be harmless to
// repeat.
bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the deadline: a condition that came true during the last sleep still
  // counts, and with ms = 0 it is tested once.
  return done();
}

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for a
// negative char, which a byte above 127 can be.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The bytes of an account file: the encoded records back to back, with no header or separator,
// which is the layout ReadAccounts takes apart.
std::string Accounts(const std::vector<shared::AccountRecord>& records) {
  std::string bytes;
  for (const shared::AccountRecord& r : records) {
    auto image = r.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

// Cuts the file into records of kSize bytes. A tail shorter than a record is left out, so two and
// a half records give two.
std::vector<shared::AccountRecord> ReadAccounts(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<shared::AccountRecord> out;
  for (size_t at = 0; at + shared::AccountRecord::kSize <= bytes.size();
       at += shared::AccountRecord::kSize)
    out.push_back(shared::AccountRecord::Decode(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at, shared::AccountRecord::kSize)));
  return out;
}

// An account whose balance and total are the same amount; the other fields keep their defaults.
shared::AccountRecord Account(const std::string& name, int32_t balance) {
  shared::AccountRecord r;
  r.name = name;
  r.balance = balance;
  r.total = balance;
  return r;
}

// The setup runs in the session's one pane with VELDF naming the test directory; its
// exit status lands in rc.
class VdcsetupTerminal : public ::testing::Test {
 protected:
  // Leaves early when tmux is not there or the program is not built, so a derived SetUp has to
  // check for that before it goes on.
  void SetUp() override {
    VELDC_NEED_TOOL("tmux");
    tmux_ = testing::FindTool("tmux");
    ASSERT_TRUE(Exists(BinPath("vdcsetup")));
    options_.setEnv["LC_ALL"] = "C.UTF-8";
    options_.timeout = std::chrono::milliseconds(20000);
  }
  // The pane sleeps on after the setup has ended, so the server must be ended here. It runs before
  // the members are destroyed, while the socket in dir still exists.
  void TearDown() override {
    if (started_) Tmux({"kill-server"});
  }

  // Every call names a socket in the test's own directory and an empty configuration. The user's
  // sessions and key bindings stay out of it, and kill-server reaches this test's server alone.
  ProcessResult Tmux(std::vector<std::string> args) {
    std::vector<std::string> argv = {tmux_, "-u", "-f", "/dev/null", "-S", dir / "tmux.sock"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "", options_);
  }

  // An empty veldf means the test directory. Pass false for waitForTitle when the setup is
  // expected to fail before it draws its title, otherwise the wait runs out and the test fails.
  void Start(const std::string& veldf = "", bool waitForTitle = true, int rows = 25) {
    const std::string d = dir.str();
    // The status is written to rc.tmp and then renamed, so WaitForEnd can't find an rc that is
    // still empty. The sleep keeps the pane open, so that Screen() can read what the setup left
    // behind after it ended. The paths stand in single quotes and must not contain one.
    const std::string command = "cd '" + d + "' && env TERM=tmux-256color VELDF='" +
                                (veldf.empty() ? d : veldf) + "' '" + BinPath("vdcsetup") +
                                "'; echo $? > rc.tmp && " + "mv rc.tmp rc; exec sleep 600";
    const ProcessResult r =
        Tmux({"new-session", "-d", "-x", "80", "-y", std::to_string(rows), "-s", "setup", command});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    // Set only once the session exists; TearDown goes by it.
    started_ = true;
    if (waitForTitle) {
      ASSERT_TRUE(Shows("VELDCHIT; Configuration 1.20")) << Screen();
    }
  }

  // Takes a new capture at each call, so two calls in one expression compare two moments; the
  // screen has to be at rest by then.
  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "setup"}).output; }
  bool Shows(const std::string& text) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  // Waits until a window has gone, so that the next key goes to what is under it.
  bool Gone(const std::string& text) {
    return WaitFor([&] { return Screen().find(text) == std::string::npos; });
  }
  // One key name (tmux's) or, with literal, the text as typed.
  void Send(const std::vector<std::string>& keys) {
    // The pause below goes by the last key alone, so an Escape belongs at the end of a list, with
    // further keys in another call. The list must not be empty, as its last element is read.
    std::vector<std::string> args = {"send-keys", "-t", "setup"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(Tmux(args).exitStatus, 0);
    // An Esc on its own is told from a sequence by a pause after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(keys.back() == "Escape" ? 600 : 150));
  }
  void Type(const std::string& text) {
    // With -l tmux takes the text as characters: "Enter" would be typed as five letters. The key
    // that ends a field has to be sent on its own.
    ASSERT_EQ(Tmux({"send-keys", "-t", "setup", "-l", text}).exitStatus, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // The Exit menu's Save & Exit; what will not work is listed first and saved anyway.
  void SaveAnyway() {
    // Counts on the Exit menu being freshly opened with its first entry lit: one Down reaches Exit
    // w/o Save, two reach Save & Exit.
    Send({"Down", "Down", "Enter"});
    ASSERT_TRUE(Shows("[S] Save anyway")) << Screen();
    Send({"s"});
  }
  int WaitForEnd() {
    // Gives -1 when the setup has not ended in time, which no exit status read from rc equals.
    if (!WaitFor([&] { return Exists(dir / "rc"); })) return -1;
    return std::stoi(ReadFile(dir / "rc"));
  }

  TempDir dir;
  std::string tmux_;
  ProcessOptions options_;
  bool started_ = false;
};

TEST_F(VdcsetupTerminal, TitleScreenMenusAPathAndSaveAndExit) {
  // Made beforehand so that the path typed below exists and gets no "not found" beside it.
  std::filesystem::create_directories(dir / "door");
  Start("", true, 24);  // the size of most terminals and ssh sessions
  std::string screen = Screen();
  EXPECT_EQ(screen.find("too small"), std::string::npos) << screen;
  EXPECT_NE(screen.find("File        System         Options         Manager         Exit"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\u2592\u2592\u2592"), std::string::npos) << screen;  // the shading
  EXPECT_NE(screen.find("Information about this program - VELDCHIT"), std::string::npos);
  EXPECT_TRUE(Exists(dir / "VDCSETUP.CFG"));  // a new setup

  Send({"Right"});
  ASSERT_TRUE(Shows("Site Info")) << Screen();
  Send({"Enter"});
  ASSERT_TRUE(Shows("System Paths")) << Screen();
  Send({"Down", "Down", "Enter"});
  Type(dir.str() + "/door");
  Send({"Enter"});
  // The path is typed as it is on disk; the setup shows and saves it in capitals with a slash at
  // the end.
  const std::string upper = Upper(dir.str()) + "/DOOR/";
  ASSERT_TRUE(Shows("Door      " + upper)) << Screen();
  // The first "not found" must stand in the row of the swap directory, 42 places after the start
  // of its path, so a mark at an earlier path fails the test. It can't pass with both texts
  // absent: npos + 42 wraps round to 41, which is not npos.
  EXPECT_EQ(Screen().find("not found"), Screen().find("C:\\SWAP\\") + 42) << Screen();
  Send({"Escape"});
  // The window must be gone before the next Escape, or both keys could go to it and the Exit menu
  // would not open.
  ASSERT_TRUE(Gone("Active 25")) << Screen();
  Send({"Escape"});
  ASSERT_TRUE(Shows("Save & Exit")) << Screen();
  // A new setup: what will not work is listed before anything is written.
  Send({"Down", "Down", "Enter"});
  ASSERT_TRUE(Shows("With this setup these will not work:")) << Screen();
  for (const char* problem : {"Message Area # 0: the poster needs 1-200 for this base",
                              "No Hudson directory is set (System / Paths)"})
    EXPECT_NE(Screen().find(problem), std::string::npos) << problem << "\n" << Screen();
  Send({"b"});  // back in the Exit menu, on Save & Exit
  ASSERT_TRUE(Gone("Save anyway")) << Screen();
  // Enter alone, not SaveAnyway(): the highlight is still on Save & Exit, and two more Downs would
  // move it away.
  Send({"Enter"});
  ASSERT_TRUE(Shows("[S] Save anyway")) << Screen();
  Send({"s"});
  ASSERT_EQ(WaitForEnd(), 0) << Screen();
  EXPECT_NE(Screen().find("VDCSetup - VELDChit Setup Utility"), std::string::npos) << Screen();

  shared::SetupRecord saved;
  ASSERT_EQ(shared::ReadSetupFile(dir / "VDCSETUP.CFG", &saved), 0);
  EXPECT_EQ(saved.DoorDir, upper);
  EXPECT_EQ(saved.SystemName, "Velda BBS!");
  const std::string keywords = ReadFile(dir / "VELDCHIT.CFG");
  // rfind from position 0 can match only at the very start, so a result of 0 means the file begins
  // with these four lines. What follows them is not checked.
  EXPECT_EQ(keywords.rfind("SystemName  Velda BBS!\r\nSysopName  Sysop\r\nDoorDir " + upper +
                               "\r\nSwappingDir C:\\SWAP\\\r\n",
                           0),
            0u)
      << keywords;
}

TEST_F(VdcsetupTerminal, ASetupFileThatCannotBeMadeIsToldWithItsPath) {
  const std::string missing = dir / "missing";
  Start(missing, false);
  ASSERT_EQ(WaitForEnd(), 1) << Screen();
  std::string screen = Screen();  // the line wraps at the pane's edge
  // Joins the rows of the pane again, since a long test path puts the break at a different place
  // in the message.
  std::erase(screen, '\n');
  EXPECT_NE(screen.find("vdcsetup: cannot open " + Upper(missing) + "/VDCSETUP.CFG: "),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("does not exist"), std::string::npos) << screen;
  // The setup reports the missing directory and must not create it.
  EXPECT_FALSE(Exists(missing));
}

// The door, run as a BBS runs it, on the files the setup wrote.
class SetupAndDoor : public VdcsetupTerminal {
 protected:
  void SetUp() override {
    VdcsetupTerminal::SetUp();
    // A skip or a failed ASSERT in the base's SetUp only returns from that function; without this
    // check the rest would run all the same.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Exists(BinPath("veldchit"))) << "veldchit is not built";
    std::filesystem::create_directories(dir / "node1");
    std::filesystem::create_directories(dir / "SWAP");
    // The seventh and eighth lines are the caller's first and last name. The accounts the tests
    // put into VELDCHIT.USR must carry the same name to be this caller's.
    WriteFile(dir / "node1/DORINFO1.DEF",
              "Harbour Light BBS\r\nPieter\r\nSmit\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nJane\r\n"
              "Sample\r\nDunedin, NZ\r\n0\r\n20\r\n60\r\n-1\r\n");
    std::string stock;
    // The two chit numbers the tests redeem. Each one adds 10 to the balance and can serve for one
    // Redeem call.
    for (const char* id : {"1000001", "1000002"}) {
      auto line = shared::StockRecord{id}.Encode();
      stock.append(line.data(), line.size());
    }
    WriteFile(dir / "ACTIVE10.DAT", stock);
  }

  // VELDC and VELDF are removed so that a value from the tester's own environment can't lead the
  // door elsewhere. Drive C: is mapped to the test directory, which is where the DOS paths saved
  // by the setup end up.
  std::unique_ptr<Conversation> StartDoor() {
    ProcessOptions o;
    o.setEnv = {{"VELDC_DRIVE_C", dir.str()}, {"LC_ALL", "C"}};
    o.unsetEnv = {"VELDC", "VELDF"};
    o.workingDirectory = dir.str();
    return std::make_unique<Conversation>(
        std::vector<std::string>{BinPath("veldchit"), "-D" + dir.str(), "-S" + dir / "node1"}, o);
  }

  // Takes the door from its main menu through one redemption: the number at the first prompt, an
  // empty line at the second to finish, then the key to continue. It returns without waiting for
  // the menu, so whoever sends the next key must wait for "Please Select" first, as another Redeem
  // does. A failed ASSERT leaves only this function, not the test.
  static void Redeem(Conversation& c, const std::string& id) {
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("E");
    ASSERT_TRUE(c.WaitFor("CHIT ID #", kPatience)) << c.output();
    c.Send(id + "\r");
    ASSERT_TRUE(c.WaitFor("CHIT ID #", kPatience)) << c.output();
    c.Send("\r");
    ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
    c.Send("\r");
  }
};

TEST_F(SetupAndDoor, TheDoorReadsTheSetupAndTheOptionsTheSetupWrote) {
  // Enough for one purchase: 30 less the cost of 25 typed below leaves the 5 checked at the end.
  WriteFile(dir / "VELDCHIT.USR", Accounts({Account("Jane Sample", 30)}));
  Start();
  // The log file name, as the door will use it.
  Send({"Right", "Enter", "Down", "Down", "Down", "Down", "Enter"});
  // Tries the drive mapping, the case and the node sign together: the door has to turn this into
  // SETUPRUN001.LOG in the test directory.
  Type("c:\\setuprun%.log");
  Send({"Enter", "Escape"});
  ASSERT_TRUE(Gone("Active 25")) << Screen();
  // One upgrade option: description, level, flags X-X----- of set A, cost.
  Send({"Right", "Right", "Enter"});
  ASSERT_TRUE(Shows("NOT USED 10")) << Screen();
  Send({"Enter"});
  ASSERT_TRUE(Shows("Level Option Editor")) << Screen();
  Send({"Enter"});
  Type("Level 35 for a year");
  Send({"Enter", "Down", "Enter"});
  Type("35");
  // The first Enter ends the level field. In the flag window one Enter sets the first flag, and
  // after two Rights another sets the third, which gives X-X-----.
  Send({"Enter", "Down", "Enter", "Enter", "Right", "Right", "Enter", "Escape"});
  ASSERT_TRUE(Gone("X flag mean ON")) << Screen();
  Send({"Down", "Down", "Down", "Down", "Enter"});
  Type("25");
  Send({"Enter", "Escape"});
  ASSERT_TRUE(Gone("Level Option Editor")) << Screen();
  // The space after the 1 keeps entry 10 from matching. Both checks are needed, because "USED 1 "
  // is also found inside "NOT USED 1 ".
  EXPECT_EQ(Screen().find("NOT USED 1 "), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("USED 1 "), std::string::npos) << Screen();
  Send({"Escape"});
  ASSERT_TRUE(Gone("Upgrade Options")) << Screen();
  Send({"Escape"});
  ASSERT_TRUE(Shows("Save & Exit")) << Screen();
  SaveAnyway();
  ASSERT_EQ(WaitForEnd(), 0) << Screen();
  ASSERT_EQ(ReadFile(dir / "ACCESS.DAT").size(), 1030u);

  auto door = StartDoor();
  ASSERT_TRUE(door->WaitFor("Please Select", kPatience)) << door->output() << door->errors();
  door->Send("P");
  ASSERT_TRUE(door->WaitFor("Select > ", kPatience)) << door->output();
  EXPECT_NE(door->output().find("Level 35 for a year"), std::string::npos) << door->output();
  door->Send("A");
  ASSERT_TRUE(door->WaitFor("to continue.", kPatience)) << door->output();
  door->Send("\r");
  ASSERT_TRUE(door->WaitFor("Please Select", kPatience)) << door->output();
  door->Send("Q");
  EXPECT_EQ(door->Wait(kPatience), 0) << door->output() << door->errors();

  const std::vector<shared::AccountRecord> accounts = ReadAccounts(dir / "VELDCHIT.USR");
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].balance, 5);  // the cost typed into the setup
  // The log under the name typed into the setup, with the node number in it.
  const std::string log = ReadFile(dir / "SETUPRUN001.LOG");
  EXPECT_NE(log.find("Jane Sample Entered the door with $30.00 in account"), std::string::npos)
      << log;
}

// Dropping the second record moves the caller's from index 3 to index 2 while the door is running.
// A door that wrote to the old place would lose the second redemption; the balance has to go 5,
// 15, 25.
TEST_F(SetupAndDoor, CompactingWhileACallerIsInTheDoorLosesNoBalance) {
  WriteFile(dir / "VELDCHIT.USR", Accounts({Account("Ann One", 1), Account("Bob Two", 2),
                                            Account("Cy Three", 3), Account("Jane Sample", 5)}));
  shared::AccessOption option;
  option.Description = "Level 35 for a year";
  option.Cost = 25;
  auto image = option.Encode();
  WriteFile(dir / "ACCESS.DAT",
            std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  Start();
  // From File the menu bar wraps round to the left: the first Left reaches Exit, the second
  // Manager.
  Send({"Left", "Left"});
  ASSERT_TRUE(Shows("User Editor")) << Screen();
  Send({"Down", "Enter"});
  ASSERT_TRUE(Shows("Del User Name")) << Screen();
  Send({"Down", "Delete"});  // Bob Two
  ASSERT_TRUE(Shows("\u25a0  Bob Two")) << Screen();

  // The caller redeems while the list is open and the mark is on disk ...
  auto door = StartDoor();
  Redeem(*door, "1000001");
  // Still index 3: the marked record stays in the file until the sysop leaves the list and
  // confirms.
  EXPECT_EQ(ReadAccounts(dir / "VELDCHIT.USR")[3].balance, 15);

  // ... the sysop leaves the list and drops the marked record ...
  Send({"Escape"});
  ASSERT_TRUE(Shows("Would you like to save the changes?")) << Screen();
  Send({"y"});
  // The file is rewritten some time after the key, so the test waits for three records before the
  // door goes on; otherwise the second redemption might come before the compaction.
  ASSERT_TRUE(WaitFor([&] { return ReadAccounts(dir / "VELDCHIT.USR").size() == 3; }));

  // ... and the caller redeems again and leaves.
  Redeem(*door, "1000002");
  ASSERT_TRUE(door->WaitFor("Please Select", kPatience)) << door->output();
  door->Send("Q");
  EXPECT_EQ(door->Wait(kPatience), 0) << door->output() << door->errors();

  const std::vector<shared::AccountRecord> accounts = ReadAccounts(dir / "VELDCHIT.USR");
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0].name, "Ann One");
  EXPECT_EQ(accounts[1].name, "Cy Three");
  EXPECT_EQ(accounts[2].name, "Jane Sample");
  EXPECT_EQ(accounts[2].balance, 25);
  for (const shared::AccountRecord& a : accounts) EXPECT_EQ(a.deleteMark, 0) << a.name;
  // The working file of the compaction must not be left behind.
  EXPECT_FALSE(Exists(dir / "USER.TMP"));

  Send({"Escape"});
  ASSERT_TRUE(Shows("Exit w/o Save")) << Screen();
  Send({"Down", "Enter"});  // Exit w/o Save
  EXPECT_EQ(WaitForEnd(), 0) << Screen();
}

// The books after the sysop's changes: the door's redemption, then an edit and a
// removal in the account editor, each with its entry, and the report agreeing throughout.
TEST_F(SetupAndDoor, TheBooksAgreeAfterTheAccountEditorsChanges) {
  ASSERT_TRUE(Exists(BinPath("vdcutil"))) << "vdcutil is not built";
  // Runs the report afresh on the files as they are at that moment; its exit status of 0 stands
  // for books that agree.
  auto report = [this] {
    ProcessOptions o;
    o.setEnv["VELDC"] = dir.str();
    return RunProcess({BinPath("vdcutil"), "-report", "-csv"}, "", o);
  };
  shared::AccessOption option;
  option.Description = "Level 35 for a year";
  option.Cost = 25;
  auto image = option.Encode();
  WriteFile(dir / "ACCESS.DAT",
            std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  Start();
  // No account file was written in this test, so the account comes from the door: the redemption
  // makes it, with a balance of 10.
  auto door = StartDoor();
  Redeem(*door, "1000001");
  ASSERT_TRUE(door->WaitFor("Please Select", kPatience)) << door->output();
  door->Send("Q");
  ASSERT_EQ(door->Wait(kPatience), 0) << door->output() << door->errors();
  ProcessResult books = report();
  ASSERT_EQ(books.exitStatus, 0) << books.output << books.errors;

  Send({"Left", "Left"});
  ASSERT_TRUE(Shows("User Editor")) << Screen();
  Send({"Down", "Enter"});
  ASSERT_TRUE(Shows("Jane Sample")) << Screen();
  Send({"Enter"});
  ASSERT_TRUE(Shows("User Record Editor")) << Screen();
  // Two Downs reach the balance, where 25 replaces 10. The ledger must show the difference, 15, as
  // the sysop's entry.
  Send({"Down", "Down", "Enter"});
  Type("25");
  Send({"Enter", "Escape"});
  ASSERT_TRUE(Gone("User Record Editor")) << Screen();
  // The edit is on disk as soon as the record editor closes, before the list is left. With at() an
  // empty file raises an exception instead of reading past the end.
  ASSERT_EQ(ReadAccounts(dir / "VELDCHIT.USR").at(0).balance, 25);
  books = report();
  EXPECT_EQ(books.exitStatus, 0) << books.output << books.errors;
  // The redemption of 10 and the sysop's 15 add up to the balance of 25, from two entries. The
  // total stays at 10, as the edit changed the balance alone.
  EXPECT_NE(books.output.find("caller,Jane Sample,yes,25,10,10,0,0,0,15,25,2,yes,\r\n"),
            std::string::npos)
      << books.output;

  Type("L");
  ASSERT_TRUE(Shows("Ledger of Jane Sample")) << Screen();
  const std::string window = Screen();
  EXPECT_NE(window.find("  1 redeem          1000001                $10.00    $10.00"),
            std::string::npos)
      << window;
  EXPECT_NE(window.find("  0 sysop edit      by the sysop           $15.00    $25.00"),
            std::string::npos)
      << window;
  EXPECT_NE(window.find("Account $25.00 (total $10.00)   agree"), std::string::npos) << window;
  Send({"Escape"});
  ASSERT_TRUE(Gone("Ledger of")) << Screen();

  // The sysop's removal takes out the whole 25 with an entry of its own and leaves no record in
  // the file.
  Send({"Delete", "Escape"});
  ASSERT_TRUE(Shows("Would you like to save the changes?")) << Screen();
  Send({"y"});
  ASSERT_TRUE(WaitFor([&] { return ReadAccounts(dir / "VELDCHIT.USR").empty(); }));
  // The list must have closed before the Escape further down, which is meant for the menu under
  // it.
  ASSERT_TRUE(Gone("Del User Name")) << Screen();
  books = report();
  EXPECT_EQ(books.exitStatus, 0) << books.output << books.errors;
  // The account is gone but its entries stay: the sysop's 15 and -25 make -10, which with the 10
  // redeemed gives 0, from three entries.
  EXPECT_NE(books.output.find("caller,Jane Sample,no,0,0,10,0,0,0,-10,0,3,yes,\r\n"),
            std::string::npos)
      << books.output;

  Send({"Escape"});
  ASSERT_TRUE(Shows("Exit w/o Save")) << Screen();
  Send({"Down", "Enter"});
  EXPECT_EQ(WaitForEnd(), 0) << Screen();
}

}  // namespace
}  // namespace veldc
