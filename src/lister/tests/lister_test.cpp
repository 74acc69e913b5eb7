// The lister against bases the real poster wrote, one row per base kind: a driver
// that lands adds its row, and the same expectations hold for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "lister/lister_run.h"
#include "poster/front/area_factory.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::lister {
namespace {

namespace fs = std::filesystem;

// A base the poster can post into, made as the sysop (or the BBS's tools) would.
bool MakeBaseFor(const std::string& areaText) {
  poster::AreaRef area;
  if (!poster::CreateArea(areaText, area)) return false;
  return area->Create(0, 0) == 0;
}

struct BaseKind {
  const char* name;
  // The area text (letter and location) of a base in the directory.
  std::string (*areaText)(const std::string& dir);
  // What must be there before the poster's first message; false when it could not be made.
  bool (*prepare)(const std::string& dir, const std::string& areaText);
  int32_t firstNumber;  // the number the first message of a new base gets
  const char* flags;    // what a message from the poster shows as its flags
  const char* letters;  // the same flags as the list shows them
  // Where a point number of the addressee is read back: its header keeps none, so
  // it shows only in the control line of the text.
  bool pointOnlyInText = false;
};

// Failure messages name the row.
void PrintTo(const BaseKind& kind, std::ostream* os) {
  *os << kind.name;
}

bool NothingToPrepare(const std::string&, const std::string&) {
  return true;
}

const BaseKind kBaseKinds[] = {
    {"Hudson", [](const std::string& dir) { return "H001" + dir + "/"; }, NothingToPrepare, 1,
     "Pvt Local", "PL", true},
    // Every JAM message counts as waiting for export; a Squish one until it is scanned.
    {"JAM", [](const std::string& dir) { return "J" + dir + "/general"; },
     [](const std::string&, const std::string& text) { return MakeBaseFor(text); }, 1,
     "Pvt Local Echo", "PLE"},
    {"Squish", [](const std::string& dir) { return "S" + dir + "/general"; },
     [](const std::string&, const std::string& text) { return MakeBaseFor(text); }, 1,
     "Pvt Local Echo", "PLE"},
    {"Ezycom", [](const std::string& dir) { return "E0007" + dir + "/"; },
     [](const std::string& dir, const std::string&) {
       return fs::create_directory(dir + "/AREA1");
     },
     1, "Pvt Local", "PL"},
    {"Fido", [](const std::string& dir) { return "F" + dir + "/netmail/"; },
     [](const std::string& dir, const std::string&) {
       return fs::create_directory(dir + "/netmail");
     },
     2, "Pvt Local", "PL"},
};

struct Message {
  const char* to;       // as the poster's -T takes it
  const char* subject;  // as the poster's -S takes it
  std::vector<std::string> lines;
};

// Three messages: a short one, one whose subject holds a CP437 letter and whose text
// has a line too long for the screen, and one to All.
const Message kMessages[] = {
    {"jane_SAMPLE", "Access_Upgraded", {"", " User Jane Sample now has level 30"}},
    {"Demo_Sysop",
     "K\x84se",
     {"A line long enough that it has to be wrapped on an eighty-column screen, at a blank.",
      "Short."}},
    {"All", "Refund_Requested", {"  Amount: $15.00"}},
};

// The lister run in this process on one kind of base.
class ListerRunTest : public ::testing::TestWithParam<BaseKind> {
 protected:
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunLister(args, out_, err_);
  }

  std::ostringstream out_, err_;
};

// A base of that kind holding kMessages, posted by vdcimprt at a fixed moment.
class ListerTest : public ListerRunTest {
 protected:
  void SetUp() override {
    VELDC_NEED_TOOL("faketime");
    areaText_ = GetParam().areaText(dir.str());
    ASSERT_TRUE(GetParam().prepare(dir.str(), areaText_)) << areaText_;
    for (const Message& m : kMessages) ASSERT_NO_FATAL_FAILURE(Post(m));
  }

  // One vdcimprt run, its clock at a fixed moment, posting one text file: the lines
  // ended by `end`.
  void Post(const Message& m, const std::vector<std::string>& more = {},
            const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : m.lines) text += line + end;
    testing::WriteFile(dir / "VELDCHIT.TMP", text);
    testing::ProcessOptions options;
    options.workingDirectory = dir.str();
    options.setEnv["TZ"] = "UTC";
    // The sanitizers' runtime must come first; the clock library is loaded before it.
    options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    std::vector<std::string> argv = {
        "faketime",       "1995-06-01 12:34:56",    testing::BinPath("vdcimprt"), "VELDCHIT.TMP",
        "-A" + areaText_, std::string("-T") + m.to, std::string("-S") + m.subject};
    argv.insert(argv.end(), more.begin(), more.end());
    testing::ProcessResult r = testing::RunProcess(argv, "", options);
    ASSERT_EQ(r.exitStatus, 0) << m.subject << ": " << r.output << r.errors;
    ASSERT_FALSE(testing::Exists(dir / "VELDCHIT.TMP")) << "not posted: " << r.output;
  }

  std::string Area() const { return "-A" + areaText_; }
  // The number of the nth message posted, from 0.
  std::string Number(int nth) const { return std::to_string(GetParam().firstNumber + nth); }
  std::string Flags() const { return GetParam().flags; }
  std::string Letters() const { return GetParam().letters; }

  testing::TempDir dir;
  std::string areaText_;
};

// A number in the list's first column.
std::string Column(const std::string& number) {
  return std::string(5 - number.size(), ' ') + number;
}

TEST_P(ListerTest, ListsEveryMessageWithItsHeaderFields) {
  EXPECT_EQ(Run({Area()}), kExitShown) << err_.str();
  EXPECT_EQ(out_.str(),
            "  Msg Date     Time  From            To              Subject              Flags\n" +
                Column(Number(0)) + " 06-01-95 12:34 Sysop           Jane Sample     " +
                "Access Upgraded      " + Letters() + "\n" + Column(Number(1)) +
                " 06-01-95 12:34 Sysop           Demo Sysop      K\x84se                 " +
                Letters() + "\n" + Column(Number(2)) +
                " 06-01-95 12:34 Sysop           All             Refund Requested     " +
                Letters() + "\n" + "3 messages\n");
  EXPECT_EQ(err_.str(), "");
}

// The value of a header line ("Subject: ...") in a message shown in full.
std::string HeaderValue(const std::string& shown, const std::string& head) {
  const size_t at = shown.find("\n" + head);
  if (at == std::string::npos) return "";
  const size_t from = at + 1 + head.size();
  return shown.substr(from, shown.find('\n', from) - from);
}

TEST_P(ListerTest, ListLinesFitAnEightyColumnTerminal) {
  // Names and a subject as long as the poster takes them; each base keeps what it can.
  const std::string from = "Bartholomew_Fitzwilliam_Montgomery-Smythe_the_Third";
  const std::string to = "Maximiliane_Konstantina_von_Hohenzollern-Sigmaringen";
  const std::string subject =
      "Access_upgraded_to_level_30_with_netmail_credit_and_a_subscription_of_twelve_months";
  ASSERT_NO_FATAL_FAILURE(Post({to.c_str(), subject.c_str(), {"Hi."}}, {"-F" + from}));

  ASSERT_EQ(Run({Area(), Number(3)}), kExitShown) << err_.str();
  const std::string shown = out_.str();
  const std::string storedFrom = HeaderValue(shown, "From:    ");
  const std::string storedTo = HeaderValue(shown, "To:      ");
  const std::string storedSubject = HeaderValue(shown, "Subject: ");
  // The full header stays for the detail view: longer than the list's columns.
  EXPECT_GT(storedFrom.size(), 30u) << shown;
  EXPECT_GT(storedTo.size(), 30u) << shown;
  EXPECT_GT(storedSubject.size(), 70u) << shown;

  ASSERT_EQ(Run({Area()}), kExitShown) << err_.str();
  std::istringstream list(out_.str());
  std::string line;
  while (std::getline(list, line)) EXPECT_LE(line.size(), 79u) << line;
  const std::string expected = Column(Number(3)) + " 06-01-95 12:34 " + storedFrom.substr(0, 15) +
                               ' ' + storedTo.substr(0, 15) + ' ' + storedSubject.substr(0, 20) +
                               ' ' + Letters() + "\n";
  EXPECT_NE(out_.str().find("\n" + expected), std::string::npos) << out_.str();
}

TEST_P(ListerTest, ShowsTheMessagesAskedForWithTheirText) {
  EXPECT_EQ(Run({Area(), Number(1), Number(0)}), kExitShown) << err_.str();
  const std::string rule(79, '-');
  EXPECT_EQ(out_.str(),
            "Message " + Number(1) +
                "\n"
                "From:    Sysop\n"
                "To:      Demo Sysop\n"
                "Subject: K\x84se\n"
                "Date:    06-01-95 12:34\n"
                "Flags:   " +
                Flags() + "\n" + rule +
                "\n"
                "A line long enough that it has to be wrapped on an eighty-column screen, at a \n"
                "blank.\n"
                "Short.\n"
                "\n"
                "Message " +
                Number(0) +
                "\n"
                "From:    Sysop\n"
                "To:      Jane Sample\n"
                "Subject: Access Upgraded\n"
                "Date:    06-01-95 12:34\n"
                "Flags:   " +
                Flags() + "\n" + rule +
                "\n"
                "\n"
                " User Jane Sample now has level 30\n");
}

TEST_P(ListerTest, AllShowsEveryMessageInFull) {
  EXPECT_EQ(Run({Area(), "--all"}), kExitShown) << err_.str();
  const std::string all = out_.str();
  size_t at = 0;
  for (const std::string& piece :
       {"Message " + Number(0) + "\n", std::string(" User Jane Sample now has level 30\n"),
        "Message " + Number(1) + "\n", std::string("Short.\n"), "Message " + Number(2) + "\n",
        std::string("Subject: Refund Requested\n"), std::string("  Amount: $15.00\n")}) {
    size_t found = all.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " in\n" << all;
    at = found;
  }
}

TEST_P(ListerTest, ATextFileWithLinuxLineEndsKeepsItsLines) {
  ASSERT_NO_FATAL_FAILURE(
      Post({"All", "Unused", {"%SSubject_line", "first line", "", "third line"}}, {}, "\n"));
  EXPECT_EQ(Run({Area(), Number(3)}), kExitShown) << err_.str();
  const std::string shown = out_.str();
  EXPECT_EQ(HeaderValue(shown, "Subject: "), "Subject line") << shown;
  EXPECT_NE(shown.find(std::string(79, '-') + "\nfirst line\n\nthird line\n"), std::string::npos)
      << shown;
}

TEST_P(ListerTest, ANumberThatIsNotThereIsReported) {
  EXPECT_EQ(Run({Area(), Number(2), "9"}), kExitNoMessage);
  EXPECT_NE(out_.str().find("Subject: Refund Requested"), std::string::npos);
  EXPECT_EQ(err_.str(), "vdcread: " + areaText_ + ": no message 9\n");
}

TEST_P(ListerTest, AddressesTheMessageCarriesAreShownWithTheNames) {
  ASSERT_NO_FATAL_FAILURE(Post({"Net_Friend", "Netmail", {"Hi."}}, {"-O2:250/10.3", "-D11"}));
  EXPECT_EQ(Run({Area(), Number(3)}), kExitShown) << err_.str();
  EXPECT_NE(out_.str().find("From:    Sysop (2:250/11)\n"), std::string::npos) << out_.str();
  const std::string to = GetParam().pointOnlyInText ? "To:      Net Friend (2:250/10)\n"
                                                    : "To:      Net Friend (2:250/10.3)\n";
  EXPECT_NE(out_.str().find(to), std::string::npos) << out_.str();
  if (GetParam().pointOnlyInText) {
    EXPECT_NE(out_.str().find("^ATOPT 3\n"), std::string::npos) << out_.str();
  }
}

TEST_P(ListerRunTest, AMissingBaseIsReportedAndNotCreated) {
  testing::TempDir empty;
  const std::string text = GetParam().areaText(empty.str());
  EXPECT_EQ(Run({"-A" + text}), kExitNoBase);
  EXPECT_EQ(err_.str(), "vdcread: " + text + ": no message base there\n");
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST_P(ListerTest, TheProgramWritesUtf8WhenTheCharsetSaysSo) {
  struct Case {
    const char* charset;
    const char* subject;
  } cases[] = {{"UTF-8", "K\xC3\xA4se"}, {"CP437", "K\x84se"}};
  for (const Case& c : cases) {
    testing::ProcessOptions options;
    options.setEnv["VELDC_CHARSET"] = c.charset;
    testing::ProcessResult r =
        testing::RunProcess({testing::BinPath("vdcread"), Area(), Number(1)}, "", options);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.output.find(std::string("Subject: ") + c.subject + "\n"), std::string::npos)
        << c.charset << ":\n"
        << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, ListerTest, ::testing::ValuesIn(kBaseKinds),
                         [](const auto& param) { return std::string(param.param.name); });
INSTANTIATE_TEST_SUITE_P(Bases, ListerRunTest, ::testing::ValuesIn(kBaseKinds),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ListerCommandLineTest, RefusesWhatItCannotShow) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;
  } cases[] = {
      {{}, kExitUsage, "no message area given"},
      {{"3"}, kExitUsage, "no message area given"},
      {{"-AH001/tmp/", "-x"}, kExitUsage, "unknown argument -x"},
      {{"-AH001/tmp/", "0"}, kExitUsage, "unknown argument 0"},
      {{"-AX001/tmp/"}, kExitNoBase, "X001/tmp/: no message base of that kind"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunLister(c.args, out, err), c.status) << c.error;
    EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

TEST(ListerCommandLineTest, SaysWhyALocationIsNoPathHere) {
  testing::TempDir dir;
  struct Case {
    std::string area;
    std::string why;
  } cases[] = {
      {"H001Q:\\MSG\\", "(drive Q: is not mapped (set VELDC_DRIVE_Q))"},
      {"E0007Q:\\EZY\\", "(drive Q: is not mapped (set VELDC_DRIVE_Q))"},
      {"JQ:\\MAIL\\GENERAL", "(drive Q: is not mapped (set VELDC_DRIVE_Q))"},
      {"S" + dir.str() + "/nothere/general", "does not exist)"},
  };
  for (const Case& c : cases) {
    testing::ProcessOptions options;
    options.unsetEnv = {"VELDC_DRIVE_Q"};
    testing::ProcessResult r =
        testing::RunProcess({testing::BinPath("vdcread"), "-A" + c.area}, "", options);
    EXPECT_EQ(r.exitStatus, kExitNoBase) << c.area;
    EXPECT_EQ(r.errors.rfind("vdcread: " + c.area + ": no message base there (", 0), 0u)
        << r.errors;
    EXPECT_NE(r.errors.find(c.why + "\n"), std::string::npos) << r.errors;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ListerHudsonTest, ABoardOutsideTheBaseIsExplained) {
  testing::TempDir dir;
  poster::AreaRef area;
  ASSERT_TRUE(poster::OpenArea("H001" + dir.str() + "/", area));  // creates the base
  poster::CloseArea(area);
  std::ostringstream out, err;
  EXPECT_EQ(RunLister({"-AH000" + dir.str() + "/"}, out, err), kExitNoBase);
  EXPECT_NE(err.str().find("cannot open the message base"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace veldc::lister
