// vdcimprt posting into JAM bases as a real program; what it wrote is checked in the
// files' bytes and read back through the driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "jam_base.h"
#include "platform/file.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

// Starts the poster as a child process in a temporary working directory and compares its exit
// status, console output and files with exact expectations. SetUp makes an empty base below msg; a
// test then puts a text file beside msg, runs the program and looks at the raw bytes or at a
// parsed snapshot. A run that saves its message takes VELDCHIT.TMP away, while a refused or
// interrupted run leaves it, so the presence of that file tells the two outcomes apart.
class PosterJamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "msg");
    // A fatal failure here keeps the test body from running, so no test works on a base that was
    // not made.
    ASSERT_TRUE(CreateJamBase(location));
  }
  ProcessResult Run(std::vector<std::string> more = {}) {
    return testing::RunProcess(PostInto(location, std::move(more)), "", InDirectory(dir.str()));
  }
  void Write(const std::string& name, const std::vector<std::string>& lines) {
    testing::WriteFile(dir / name, TextFile(lines));
  }
  std::string Bytes(const std::string& ext) const { return testing::ReadFile(location + ext); }
  JamSnapshot Snapshot() const {
    JamSnapshot snapshot;
    // EXPECT is needed because an ASSERT cannot return from a function with a result. After a
    // failed read the snapshot may be empty, so callers assert the message count before they
    // index.
    EXPECT_TRUE(ReadJamBase(location, &snapshot));
    return snapshot;
  }
  // The entries of the working directory: a spill file left behind would show here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets a test compare the names with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before location, whose initializer uses it; members are initialized in
  // declaration order.
  TempDir dir;
  // The base's path without an extension; Bytes appends ".jhr", ".jdt" and so on.
  std::string location = dir / "msg/general";
};

TEST_F(PosterJamTest, TheWorkedExampleComesOutOfARunByteForByte) {
  VELDC_NEED_TOOL("faketime");
  Write("VELDCHIT.TMP", {"Hello"});
  testing::ProcessOptions options = InDirectory(dir.str());
  // Leaves the monotonic clock real, so that only the wall clock is moved to 1995 and measured
  // waits keep their length.
  options.setEnv["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  // The sanitizers' runtime does not mind a preloaded clock library.
  options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  std::vector<std::string> argv = {"faketime", "-f", "@1995-06-15 14:30:00"};
  for (const std::string& word : PostInto(location)) argv.push_back(word);
  ProcessResult r = testing::RunProcess(argv, "", options);
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  EXPECT_EQ(r.output, "\n\n");
  EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.TMP"));

  EXPECT_EQ(Bytes(".jdt"), "Hello\r");
  // One index record is eight bytes: a checksum of the recipient's name, then the offset of the
  // message header. That offset is 1024 here because the first message follows the base header
  // directly.
  EXPECT_EQ(Bytes(".jdx"), Le32(0xC4E78E22) + Le32(1024));
  const std::string jhr = Bytes(".jhr");
  // The base header takes 1024 bytes and the fixed part of a message header 76. The three
  // subfields need 8 bytes of head each plus their text: 8+3, 8+5 and 8+17 make 49.
  ASSERT_EQ(jhr.size(), 1024u + 76 + 49);
  EXPECT_EQ(Le32At(jhr, 8), 1u);   // modification counter
  EXPECT_EQ(Le32At(jhr, 12), 1u);  // active messages
  EXPECT_EQ(Le32At(jhr, 20), 1u);  // base message number
  const std::string h = jhr.substr(1024);
  // The length is given explicitly because the literal holds zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(h.substr(0, 8), std::string("JAM\0\1\0\0\0", 8));
  // Pairs of offset in the message header and expected 32-bit value. 49 is the subfield length
  // from above and 6 the length of "Hello\r". 803226600 is 1995-06-15 14:30:00 as seconds since
  // 1970 with no zone offset: 9296 days of 86400 seconds plus 52200. The two checksums at 16 and
  // 20 are all ones because the text has no MSGID or REPLY line.
  const std::pair<size_t, uint32_t> fields[] = {
      {8, 49}, {12, 0},         {16, 0xFFFFFFFF}, {20, 0xFFFFFFFF}, {24, 0}, {28, 0},
      {32, 0}, {36, 803226600}, {40, 0},          {44, 803226600},  {48, 1}, {52, 0x00800005},
      {56, 0}, {60, 0},         {64, 6},          {68, 0xFFFFFFFF}, {72, 0}};
  for (const auto& [offset, value] : fields)
    EXPECT_EQ(Le32At(h, offset), value) << "offset " << offset;
  EXPECT_EQ(h.substr(76),
            JamSubfield(3, "All") + JamSubfield(2, "Sysop") + JamSubfield(6, "Your Access Level"));
  // The heads are checked again as literal bytes, independently of JamSubfield: an identifier,
  // then the text length, both low byte first. The second starts at 11 (8+3) and the third at 24
  // (11+8+5).
  EXPECT_EQ(h.substr(76, 8), std::string("\3\0\0\0\3\0\0\0", 8));
  EXPECT_EQ(h.substr(76 + 11, 8), std::string("\2\0\0\0\5\0\0\0", 8));
  EXPECT_EQ(h.substr(76 + 24, 8), std::string("\6\0\0\0\x11\0\0\0", 8));
}

TEST_F(PosterJamTest, ATextOf10000CharactersArrivesWholeAndLeavesNoFileBehind) {
  std::vector<std::string> lines;
  std::string expected;
  // Stops at the first line that brings the stored size, with one CR per line, to 10000 or more:
  // 145 lines and 10040 bytes.
  for (int i = 0; expected.size() < 10000; ++i) {
    std::string line =
        "line " + std::to_string(i) + " " + std::string(60, static_cast<char>('a' + i % 26));
    lines.push_back(line);
    expected += line + "\r";
  }
  Write("VELDCHIT.TMP", lines);
  const std::vector<std::string> before = Entries();
  ProcessResult r = Run();
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  std::vector<std::string> after = Entries();
  EXPECT_EQ(after, std::vector<std::string>{"msg"});  // the text file went, nothing came
  EXPECT_EQ(Bytes(".jdt"), expected);
  const JamSnapshot s = Snapshot();
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, expected);
  // Entries does not descend into msg, so a journal left beside the base needs this separate look.
  for (const auto& e : fs::directory_iterator(dir / "msg"))
    EXPECT_NE(e.path().extension(), ".jsv") << "a save left its journal";
}

TEST_F(PosterJamTest, ControlLinesAndAddressesBecomeSubfields) {
  // Some literals are split after \x01 because a hex escape takes in as many hex digits as follow:
  // the F of FMPT and the C of CHRS would become part of it.
  Write("VELDCHIT.TMP", {"\x01MSGID: 2:250/10 12345678", "\x01REPLY:2:250/10 87654321",
                         "\x01INTL 2:250/10 2:250/11", "\x01TOPT 3",
                         "\x01"
                         "FMPT 1",
                         "\x01"
                         "CHRS: IBMPC 2",
                         "Text"});
  // The poster's -O names the destination and -D the origin.
  ProcessResult r = Run({"-O2:250/10", "-D2:250/11.1", "-TJane_Sample"});
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  const std::string jhr = Bytes(".jhr");
  // MSGID and REPLY get subfields of their own without their keyword, and CHRS is kept whole under
  // 2000. INTL, TOPT and FMPT leave no subfield; the addresses at the end are those of the
  // switches. The underscore in -T has become a blank.
  EXPECT_EQ(jhr.substr(1024 + 76),
            JamSubfield(4, "2:250/10 12345678") + JamSubfield(5, "2:250/10 87654321") +
                JamSubfield(2000, "CHRS: IBMPC 2") + JamSubfield(3, "Jane Sample") +
                JamSubfield(2, "Sysop") + JamSubfield(6, "Your Access Level") +
                JamSubfield(1, "2:250/10") + JamSubfield(0, "2:250/11.1"));
  // The checksums cover the value after the keyword, so REPLY gives the same form whether or not a
  // blank follows its colon.
  EXPECT_EQ(Le32At(jhr, 1024 + 16), JamNameCrc("2:250/10 12345678"));
  EXPECT_EQ(Le32At(jhr, 1024 + 20), JamNameCrc("2:250/10 87654321"));
  // The index checksum is taken over the lower-case name, although the header stores "Jane
  // Sample".
  EXPECT_EQ(Bytes(".jdx").substr(0, 4), Le32(JamNameCrc("jane sample")));

  const JamSnapshot s = Snapshot();
  ASSERT_EQ(s.messages.size(), 1u);
  const JamMessage& m = s.messages[0];
  EXPECT_EQ(m.to, "Jane Sample");
  EXPECT_EQ(m.orig, (FidoAddress{2, 250, 11, 1}));
  EXPECT_EQ(m.dest, (FidoAddress{2, 250, 10, 0}));
  // The driver rebuilds these lines from the subfields, which is why REPLY comes back with a blank
  // after the colon that the posted line lacked.
  EXPECT_EQ(m.controlLines,
            "\x01MSGID: 2:250/10 12345678\r\x01REPLY: 2:250/10 87654321\r\x01"
            "CHRS: IBMPC 2\r");
  EXPECT_EQ(m.text, "Text\r");
}

TEST_F(PosterJamTest, AMissingBaseIsReportedAndNothingIsCreated) {
  Write("VELDCHIT.TMP", {"Hello"});
  const std::string missing = dir / "msg/missing";
  ProcessResult r = testing::RunProcess(PostInto(missing), "", InDirectory(dir.str()));
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output, "\n \xFE Unable to open msg base: J" + missing + "\n   file not found (2)\n");
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
  // The upper-case name is a different file on a case-sensitive file system, so it is looked for
  // separately.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr", ".JHR"})
    EXPECT_FALSE(testing::Exists(missing + ext)) << ext;
}

TEST_F(PosterJamTest, FilesThatHoldNoJamBaseAreLeftAlone) {
  const std::string other = dir / "msg/other";
  // The header has the full 1024 bytes but no JAM signature, so the refusal must come from its
  // content and not from its size.
  testing::WriteFile(other + ".jhr", std::string(1024, 'x'));
  testing::WriteFile(other + ".jdt", "");
  testing::WriteFile(other + ".jdx", "");
  Write("VELDCHIT.TMP", {"Hello"});
  ProcessResult r = testing::RunProcess(PostInto(other), "", InDirectory(dir.str()));
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output, "\n \xFE Unable to open msg base: J" + other +
                          "\n   the header file holds no JAM message base (5000)\n");
  EXPECT_EQ(testing::ReadFile(other + ".jhr"), std::string(1024, 'x'));
  EXPECT_EQ(fs::file_size(other + ".jdt"), 0u);
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
}

// Held by another program for longer than the poster waits: the poster gives up after
// its 150 attempts, changes no file and keeps the text for the next run.
TEST_F(PosterJamTest, ABaseLockedElsewhereIsGivenUpAfterAbout15Seconds) {
  Write("FIRST.TMP", {"first"});
  ASSERT_EQ(Run({"FIRST.TMP"}).exitStatus, 0);
  const std::string before[] = {Bytes(".jhr"), Bytes(".jdt"), Bytes(".jdx")};
  platform::File holder;
  ASSERT_EQ(holder.Open(location + ".jhr", platform::OpenModeFromDos(0x42)), 0);
  // The lock on the header's first byte belongs to the test process, so the poster, being another
  // process, runs into it.
  ASSERT_EQ(holder.LockRegion(0, 1), 0);

  Write("VELDCHIT.TMP", {"second"});
  const auto start = std::chrono::steady_clock::now();
  ProcessResult r = Run();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output,
            "\n \xFE Error saving message\n   access denied, or another program holds the "
            "base locked (5)\n");
  // One second below the nominal 15 leaves room for timing differences, yet still fails if the
  // poster gives up early.
  EXPECT_GE(waited, std::chrono::seconds(14));
  EXPECT_EQ(Bytes(".jhr"), before[0]);
  EXPECT_EQ(Bytes(".jdt"), before[1]);
  EXPECT_EQ(Bytes(".jdx"), before[2]);
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));

  holder.UnlockRegion(0, 1);
  // The text file is not written again: this run posts the one the failed run kept. Number 2 below
  // shows that the failed attempt used up no number.
  r = Run();
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  const JamSnapshot s = Snapshot();
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_EQ(s.messages[1].number, 2);
  EXPECT_EQ(s.messages[1].text, "second\r");
}

// While it waits for the lock the poster has written nothing, so a termination request
// ends it at once.
TEST_F(PosterJamTest, AWaitForTheLockCanBeBrokenOff) {
  VELDC_NEED_TOOL("timeout");
  Write("FIRST.TMP", {"first"});
  ASSERT_EQ(Run({"FIRST.TMP"}).exitStatus, 0);
  const std::string before[] = {Bytes(".jhr"), Bytes(".jdt"), Bytes(".jdx")};
  platform::File holder;
  ASSERT_EQ(holder.Open(location + ".jhr", platform::OpenModeFromDos(0x42)), 0);
  ASSERT_EQ(holder.LockRegion(0, 1), 0);
  Write("VELDCHIT.TMP", {"second"});
  std::vector<std::string> argv = {"timeout", "-s", "TERM", "1"};
  for (const std::string& word : PostInto(location)) argv.push_back(word);
  const auto start = std::chrono::steady_clock::now();
  ProcessResult r = testing::RunProcess(argv, "", InDirectory(dir.str()));
  EXPECT_EQ(r.exitStatus, 124);  // timeout's word for a program it had to stop
  // Ten seconds is well below the 14 that a full wait takes at least, so passing means the wait
  // was really cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(Bytes(".jhr"), before[0]);
  EXPECT_EQ(Bytes(".jdt"), before[1]);
  EXPECT_EQ(Bytes(".jdx"), before[2]);
  EXPECT_FALSE(testing::Exists(location + ".jsv"));
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
}

}  // namespace
}  // namespace veldc::poster
