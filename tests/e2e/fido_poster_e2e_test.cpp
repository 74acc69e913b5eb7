// vdcimprt posting into *.MSG directories as a real program: the files it leaves,
// read byte by byte, through the driver, and by an independent tosser.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "poster/bases/fido_area.h"
#include "poster/date_time.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;

// Each test writes text files into a temporary directory, runs the poster there with an -AF
// location, and checks the exit status, the console bytes and the files left behind. The fixture
// holds the paths and the ways to start the program, with the real clock or a fixed one. Header
// fields are then read at their byte offsets, the words through U16. The last test goes a stage
// further: crashmail packs the posted messages, DecodePacket takes the packets apart, and the
// result is compared with the stored files.
uint16_t U16(const std::string& b, size_t at) {
  // The casts to uint8_t come first because a signed char such as 0xCF would widen to a negative
  // number and spoil the high byte. The bytes CF 1E give 0x1ECF.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

class FidoPosterTest : public ::testing::Test {
 protected:
  // The poster does not make a missing directory, so the one it posts into must stand before each
  // test.
  void SetUp() override { fs::create_directory(base); }

  // The arguments come by value so that the program's path can go in front of them. A working
  // directory set by the caller is kept; otherwise the run starts in the test's own directory,
  // where relative names such as VELDCHIT.TMP are found.
  ProcessResult Run(std::vector<std::string> args, ProcessOptions options = {}) {
    args.insert(args.begin(), testing::BinPath("vdcimprt"));
    if (options.workingDirectory.empty()) options.workingDirectory = dir.str();
    return testing::RunProcess(args, "", options);
  }
  // The poster with its clock set to a fixed moment, in UTC.
  ProcessResult RunAt(const std::string& moment, std::vector<std::string> args) {
    args.insert(args.begin(), {"faketime", moment, testing::BinPath("vdcimprt")});
    ProcessOptions options;
    options.workingDirectory = dir.str();
    // The moment is given without a zone, so a fixed TZ makes the stamps the same on every
    // machine.
    options.setEnv["TZ"] = "UTC";
    // The sanitizers' runtime must come first; the clock library is loaded before it.
    options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    return testing::RunProcess(args, "", options);
  }
  void Write(const std::string& name, const std::string& bytes) {
    testing::WriteFile(dir / name, bytes);
  }
  // A directory is listed in no fixed order, so the names are sorted to compare as a list. The
  // order is by byte: 8.msg comes before README.MSG.
  std::vector<std::string> Names(const std::string& where) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(where)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay ahead of base: members are initialized in the order of declaration, and base is
  // built from dir.
  TempDir dir;
  std::string base = dir / "msg";
};

// No file, name or subject is given, so this also fixes the defaults: VELDCHIT.TMP as input,
// Sysop, All and Your Access Level in the header, and 2.msg as the first file of an empty
// directory.
TEST_F(FidoPosterTest, TheWorkedExampleComesOutOfThePosterByteForByte) {
  VELDC_NEED_TOOL("faketime");
  Write("VELDCHIT.TMP", "Hello\r\n");
  ProcessResult r = RunAt("1995-06-15 14:30:00", {"-AF" + base});
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  EXPECT_EQ(r.output, "\n\n");
  ASSERT_EQ(Names(base), std::vector<std::string>{"2.msg"});

  // 190 bytes of header and the 6 of "Hello\r". The comparison covers the whole file, so the gaps
  // between fields must be zero and no NUL may follow the text.
  std::string expected(196, '\0');
  expected.replace(0, 5, "Sysop");
  expected.replace(36, 3, "All");
  expected.replace(72, 17, "Your Access Level");
  // Nineteen characters, with two blanks between date and time; the zero after them ends the
  // field.
  expected.replace(144, 19, "15 Jun 95  14:30:00");
  // Written and arrived: the DOS date word first, then the time word.
  expected.replace(176, 8, "\xCF\x1E\xC0\x73\xCF\x1E\xC0\x73");
  expected.replace(186, 2, "\x01\x01");
  expected.replace(190, 6, "Hello\r");
  EXPECT_EQ(testing::ReadFile(base + "/2.msg"), expected);
}

TEST_F(FidoPosterTest, TheNextNumberFollowsTheHighestFileInAnyCase) {
  for (const char* name : {"1.MSG", "7.MSG", "README.MSG"})
    testing::WriteFile(base + "/" + name, "x");
  Write("VELDCHIT.TMP", "Hello\r\n");
  ProcessResult r = Run({"-AF" + base + "/"});
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_EQ(Names(base), (std::vector<std::string>{"1.MSG", "7.MSG", "8.msg", "README.MSG"}));
}

// -O gives the destination and -D the origin, as the INTL line shows: destination first, then
// origin. The origin's point 3 therefore goes into FMPT.
TEST_F(FidoPosterTest, PointsTravelInFmptAndZonesInIntl) {
  Write("VELDCHIT.TMP", "Hello\r\n");
  ProcessResult r = Run({"-AF" + base, "-O1:100/5", "-D2:250/10.3"});
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  const std::string b = testing::ReadFile(base + "/2.msg");
  EXPECT_EQ(b.substr(190),
            "Hello\r\x01"
            "FMPT 3\r\x01INTL 1:100/5 2:250/10\r");
  // Destination node, origin node, origin net, destination net: the nets stand in the opposite
  // order to the nodes.
  EXPECT_EQ(U16(b, 166), 5);
  EXPECT_EQ(U16(b, 168), 10);
  EXPECT_EQ(U16(b, 172), 250);
  EXPECT_EQ(U16(b, 174), 100);
}

TEST_F(FidoPosterTest, AMissingDirectoryIsReportedLeavesNothingAndKeepsTheText) {
  Write("VELDCHIT.TMP", "refund request\r\n");
  // The slash operator binds tighter than the plus, so the path is joined before -AF is put in
  // front.
  ProcessResult r = Run({"-AF" + dir / "nowhere/"});
  EXPECT_EQ(r.exitStatus, 2);
  // The wording is taken from the driver's own table, while the number 1001 is written out, so a
  // changed code fails here.
  EXPECT_EQ(r.output, std::string("\n \xFE Error saving message\n   ") +
                          FidoCodeText(kFidoNoTempName) + " (1001)\n");
  EXPECT_EQ(testing::ReadFile(dir / "VELDCHIT.TMP"), "refund request\r\n");
  EXPECT_FALSE(testing::Exists(dir / "nowhere"));
}

// The next number would be 65536, which no longer fits in 16 bits. The post must fail without
// starting again at a low number, and the text file stays for another try.
TEST_F(FidoPosterTest, NumberSixtyFiveThousandFiveHundredThirtyFiveIsTheLast) {
  testing::WriteFile(base + "/65535.msg", "x");
  Write("VELDCHIT.TMP", "Hello\r\n");
  ProcessResult r = Run({"-AF" + base});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.output.find("(1003)"), std::string::npos) << r.output;
  EXPECT_EQ(Names(base), std::vector<std::string>{"65535.msg"});
  EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP"));
}

// Reads the directory with the companion program, first as a list and then as message 2, the first
// number the poster gives. A lister sent to a missing directory must report it and not create it.
TEST_F(FidoPosterTest, TheListerShowsWhatThePosterWrote) {
  Write("VELDCHIT.TMP", "Hello there\r\n");
  ASSERT_EQ(Run({"-AF" + base, "-TJane_Sample", "-SYour_Access"}).exitStatus, 0);
  ProcessResult list =
      testing::RunProcess({testing::BinPath("vdcread"), "-AF" + base + "/"}, "", {});
  EXPECT_EQ(list.exitStatus, 0) << list.output << list.errors;
  EXPECT_NE(list.output.find("Jane Sample"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("Your Access"), std::string::npos) << list.output;
  ProcessResult shown =
      testing::RunProcess({testing::BinPath("vdcread"), "-AF" + base, "2"}, "", {});
  EXPECT_EQ(shown.exitStatus, 0) << shown.output << shown.errors;
  EXPECT_NE(shown.output.find("Hello there"), std::string::npos) << shown.output;
  ProcessResult missing =
      testing::RunProcess({testing::BinPath("vdcread"), "-AF" + dir / "nowhere"}, "", {});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_FALSE(testing::Exists(dir / "nowhere"));
}

// "DD Mon YY  HH:MM:00", as a header's text date of that moment reads.
std::string StampText(const DateTime& t) {
  char text[32];
  // The seconds are a fixed 00 in the format, whatever the moment holds, and the year keeps two
  // digits: 1995 gives 95.
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:00", t.Day, MonthName(t.Month).c_str(),
                t.Year % 100, t.Hour, t.Minute);
  return text;
}

// One message of a type-2 packet.
struct PacketMessage {
  uint16_t origNode = 0, destNode = 0, origNet = 0, destNet = 0, attribute = 0;
  std::string date, to, from, subject, text;
};

// The messages of a packet: a 58-byte header, then each message as type 2, six
// words, a 20-byte date and four NUL-terminated texts; two zero bytes at the end.
bool DecodePacket(const std::string& b, std::vector<PacketMessage>* out) {
  size_t at = 58;
  // Takes the text up to the next NUL and moves past it. Without a NUL it returns false and leaves
  // the position alone.
  auto text = [&](std::string* s) {
    size_t nul = b.find('\0', at);
    if (nul == std::string::npos) return false;
    *s = b.substr(at, nul - at);
    at = nul + 1;
    return true;
  };
  // The length is tested before U16 reads, so a packet cut short ends the loop and then fails the
  // test for the closing zeros.
  while (at + 2 <= b.size() && U16(b, at) == 2) {
    // 34 bytes are the fixed part: 2 for the type, 12 for six words and 20 for the date. The sixth
    // word, at 12, is skipped.
    if (at + 34 > b.size()) return false;
    PacketMessage m;
    m.origNode = U16(b, at + 2);
    m.destNode = U16(b, at + 4);
    m.origNet = U16(b, at + 6);
    m.destNet = U16(b, at + 8);
    m.attribute = U16(b, at + 10);
    m.date = b.substr(at + 14, 20);
    m.date = m.date.substr(0, m.date.find('\0'));
    at += 34;
    // The order of the calls is the order of the texts in the packet, as each call starts where
    // the one before it stopped.
    if (!text(&m.to) || !text(&m.from) || !text(&m.subject) || !text(&m.text)) return false;
    // Messages are added to what the caller already has, so one list can collect several packets.
    // After a false result it may hold the messages read before the damage.
    out->push_back(m);
  }
  return at + 2 <= b.size() && U16(b, at) == 0;
}

// crashmail, configured from its manual as a node 2:250/10 with one *.MSG echo area
// and one *.MSG netmail area, scans what the poster wrote and packs it for 2:250/20.
TEST_F(FidoPosterTest, AnIndependentTosserExportsEveryMessageAsPosted) {
  VELDC_NEED_TOOL("crashmail");
  const std::string echo = dir / "echo";
  const std::string net = dir / "netmail";
  for (const std::string& d :
       {echo, net, dir / "in", dir / "out", dir / "tmp", dir / "pkt", dir / "bad"})
    fs::create_directory(d);
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  testing::WriteFile(
      dir / "crashmail.prefs",
      "SYSOP \"Sysop\"\nLOGFILE " + q(dir / "crashmail.log") + "\nLOGLEVEL 6\nDUPEFILE " +
          q(dir / "dupes") + " 200\nDUPEMODE IGNORE\nINBOUND " + q(dir / "in") + "\nOUTBOUND " +
          q(dir / "out") + "\nTEMPDIR " + q(dir / "tmp") + "\nCREATEPKTDIR " + q(dir / "pkt") +
          "\nPACKETDIR " + q(dir / "out") + "\nSTATSFILE " + q(dir / "stats") +
          "\nAKA 2:250/10.0\nDOMAIN \"FidoNet\"\nNODE 2:250/20.0 \"\" \"\"\n"
          "ROUTE \"*:*/*.*\" \"2:250/20.0\" 2:250/10.0\n"
          "AREA \"BAD\" 2:250/10.0 MSG " +
          q(dir / "bad") + "\nNETMAIL \"NETMAIL\" 2:250/10.0 MSG " + q(net) +
          "\nAREA \"VELDCHIT\" 2:250/10.0 MSG " + q(echo) + "\nEXPORT 2:250/20.0\n");

  Write("E1.TXT", "First echo message\r\nwith two lines\r\n");
  // The % lines override the -T and -S switches of the run. Settings carry over to later files, so
  // this file has to sort after E1.TXT, or its names would also reach that message.
  Write("E2.TXT", "%TJane_Sample\r\n%SYour_Access\r\nSecond echo message\r\n");
  Write("N1.TXT", "A netmail\r\n");
  // Clock readings on both sides of the posts give the limits for the stamps checked below.
  const int32_t postedFrom = PackedToUnix(CurrentDateTime());
  ASSERT_EQ(Run({"E*.TXT", "-AF" + echo, "-TPieter_Smit", "-SAccess_Upgraded"}).exitStatus, 0);
  ASSERT_EQ(Run({"N1.TXT", "-AF" + net, "-TNet_Person", "-SNet_Test", "-O2:250/20", "-D2:250/10.3"})
                .exitStatus,
            0);
  const int32_t postedTo = PackedToUnix(CurrentDateTime());
  ASSERT_EQ(Names(echo), (std::vector<std::string>{"2.msg", "3.msg"}));

  // The stamps of the files, date word first, are the moments their texts name.
  for (const std::string& file : {echo + "/2.msg", echo + "/3.msg", net + "/2.msg"}) {
    const std::string b = testing::ReadFile(file);
    // UnpackDateTime wants the date in the high half, so CF 1E C0 73 becomes 0x1ECF73C0. The word
    // is widened to unsigned before the shift because a date word with its top bit set would
    // overflow an int.
    const DateTime written = UnpackDateTime((uint32_t{U16(b, 176)} << 16) | U16(b, 178));
    EXPECT_EQ(StampText(written), b.substr(144, 19)) << file;
    // The posting time, to the minute the text date keeps.
    EXPECT_GE(DateTimeToUnix(written), postedFrom - 60) << file;
    EXPECT_LE(DateTimeToUnix(written), postedTo) << file;
    const DateTime arrived = UnpackDateTime((uint32_t{U16(b, 180)} << 16) | U16(b, 182));
    EXPECT_LE(std::abs(DateTimeToUnix(arrived) - DateTimeToUnix(written)), 120) << file;
  }

  ProcessOptions inDir;
  inDir.workingDirectory = dir.str();
  ProcessResult r =
      testing::RunProcess({"crashmail", "SETTINGS", dir / "crashmail.prefs", "SCAN"}, "", inDir);
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  // Two echo messages and one netmail.
  ASSERT_NE(r.output.find("3 messages exported"), std::string::npos) << r.output;

  std::vector<PacketMessage> messages;
  for (const auto& e : fs::directory_iterator(dir / "out")) {
    std::string ext = e.path().extension();
    // Other files may stand in the same directory and are passed over.
    if (ext != ".pkt" && ext != ".out") continue;
    EXPECT_TRUE(DecodePacket(testing::ReadFile(e.path()), &messages)) << e.path();
  }
  // Fatal, because the checks below index three messages.
  ASSERT_EQ(messages.size(), 3u);
  // Neither the directory nor the tosser promises an order. By text the netmail comes first, as
  // the blank in "A netmail" sorts before the R of "AREA:", and then First before Second.
  std::sort(messages.begin(), messages.end(),
            [](const PacketMessage& a, const PacketMessage& b) { return a.text < b.text; });
  const std::string stored = testing::ReadFile(echo + "/2.msg").substr(144, 19);

  const PacketMessage& net1 = messages[0];
  EXPECT_EQ(net1.to, "Net Person");
  EXPECT_EQ(net1.from, "Sysop");
  EXPECT_EQ(net1.subject, "Net Test");
  EXPECT_EQ(net1.destNet, 250);
  EXPECT_EQ(net1.destNode, 20);
  EXPECT_EQ(net1.origNode, 10);
  // rfind with position 0 tests how the text begins, so lines the tosser adds at the end do no
  // harm.
  EXPECT_EQ(net1.text.rfind("A netmail\r\x01"
                            "FMPT 3\r\x01INTL 2:250/20 2:250/10\r",
                            0),
            0u)
      << net1.text;
  EXPECT_EQ(net1.date, testing::ReadFile(net + "/2.msg").substr(144, 19));

  const PacketMessage& first = messages[1];
  EXPECT_EQ(first.to, "Pieter Smit");
  EXPECT_EQ(first.subject, "Access Upgraded");
  // The AREA line carries the tag from the configuration and comes from the tosser; the poster's
  // own text starts after it.
  EXPECT_EQ(first.text.rfind("AREA:VELDCHIT\rFirst echo message\rwith two lines\r", 0), 0u)
      << first.text;
  EXPECT_EQ(first.date, stored);

  const PacketMessage& second = messages[2];
  // The name and subject from the file's % lines, not those of the command line.
  EXPECT_EQ(second.to, "Jane Sample");
  EXPECT_EQ(second.from, "Sysop");
  EXPECT_EQ(second.subject, "Your Access");
  EXPECT_EQ(second.text.rfind("AREA:VELDCHIT\rSecond echo message\r", 0), 0u) << second.text;
  EXPECT_EQ(second.date, testing::ReadFile(echo + "/3.msg").substr(144, 19));
}

}  // namespace
}  // namespace veldc::poster
