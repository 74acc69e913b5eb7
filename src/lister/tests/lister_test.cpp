// The lister against bases with known messages, one row per base kind: a driver that
// lands adds its row, and the same expectations hold for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lister/lister_run.h"
#include "poster/front/area_factory.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::lister {
namespace {

namespace fs = std::filesystem;

struct BaseKind {
  const char* name;
  // The area text (letter and location) of a base in the directory.
  std::string (*areaText)(const std::string& dir);
};

const BaseKind kBaseKinds[] = {
    {"Hudson", [](const std::string& dir) { return "H001" + dir + "/"; }},
};

struct Message {
  const char* to;
  const char* subject;
  bool isPrivate;
  std::vector<std::string> lines;
};

// Three messages: a short private one, one whose subject holds a CP437 letter and
// whose text has a line too long for the screen, and one to All.
const Message kMessages[] = {
    {"Jane Sample", "Access Upgraded", true, {"", " User Jane Sample now has level 30"}},
    {"Demo Sysop",
     "K\x84se",
     false,
     {"A line long enough that it has to be wrapped on an eighty-column screen, at a blank.",
      "Short."}},
    {"All", "Refund Requested", true, {"  Amount: $15.00"}},
};

class ListerTest : public ::testing::TestWithParam<BaseKind> {
 protected:
  ListerTest() : noCommit_(NoCommit()) {}

  void SetUp() override {
    areaText_ = GetParam().areaText(dir.str());
    for (const Message& m : kMessages) ASSERT_TRUE(Post(m)) << m.subject;
  }

  bool Post(const Message& m) {
    poster::AreaRef area;
    uint16_t code = 0;
    if (!poster::OpenArea(areaText_, area, &code)) {
      ADD_FAILURE() << "open " << areaText_ << ": " << code;
      return false;
    }
    area->BeginMessage();
    for (const std::string& line : m.lines) area->WriteLine(line);
    area->SetFrom("Sysop");
    area->SetTo(m.to);
    area->SetSubject(m.subject);
    area->SetPrivate(m.isPrivate);
    area->SetDate("06-01-95");
    area->SetTime("12:34:56");
    area->SetLocal(true);
    area->SetEcho(true);
    area->SetOrigAddress({});
    area->SetDestAddress({});
    bool saved = area->Save() == 0;
    poster::CloseArea(area);
    return saved;
  }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunLister(args, out_, err_);
  }

  std::string Area() const { return "-A" + areaText_; }

  testing::TempDir dir;
  std::ostringstream out_, err_;
  std::string areaText_;

 private:
  static poster::PosterSettings NoCommit() {
    poster::PosterSettings s;
    s.commitAfterSave = false;
    return s;
  }
  poster::ScopedPosterSettings noCommit_;
};

TEST_P(ListerTest, ListsEveryMessageWithItsHeaderFields) {
  EXPECT_EQ(Run({Area()}), kExitShown) << err_.str();
  EXPECT_EQ(out_.str(),
            "  Msg  Date     Time   From                 To                   Subject           "
            "       Flags\n"
            "    1  06-01-95 12:34  Sysop                Jane Sample          Access Upgraded   "
            "       Pvt Local\n"
            "    2  06-01-95 12:34  Sysop                Demo Sysop           K\x84se              "
            "       Local\n"
            "    3  06-01-95 12:34  Sysop                All                  Refund Requested  "
            "       Pvt Local\n"
            "3 messages\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_P(ListerTest, ShowsTheMessagesAskedForWithTheirText) {
  EXPECT_EQ(Run({Area(), "2", "1"}), kExitShown) << err_.str();
  const std::string rule(79, '-');
  EXPECT_EQ(out_.str(),
            "Message 2\n"
            "From:    Sysop\n"
            "To:      Demo Sysop\n"
            "Subject: K\x84se\n"
            "Date:    06-01-95 12:34\n"
            "Flags:   Local\n" +
                rule +
                "\n"
                "A line long enough that it has to be wrapped on an eighty-column screen, at a \n"
                "blank.\n"
                "Short.\n"
                "\n"
                "Message 1\n"
                "From:    Sysop\n"
                "To:      Jane Sample\n"
                "Subject: Access Upgraded\n"
                "Date:    06-01-95 12:34\n"
                "Flags:   Pvt Local\n" +
                rule +
                "\n"
                "\n"
                " User Jane Sample now has level 30\n");
}

TEST_P(ListerTest, AllShowsEveryMessageInFull) {
  EXPECT_EQ(Run({Area(), "--all"}), kExitShown) << err_.str();
  const std::string all = out_.str();
  size_t at = 0;
  for (const char* piece :
       {"Message 1\n", " User Jane Sample now has level 30\n", "Message 2\n", "Short.\n",
        "Message 3\n", "Subject: Refund Requested\n", "  Amount: $15.00\n"}) {
    size_t found = all.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " in\n" << all;
    at = found;
  }
}

TEST_P(ListerTest, ANumberThatIsNotThereIsReported) {
  EXPECT_EQ(Run({Area(), "3", "9"}), kExitNoMessage);
  EXPECT_NE(out_.str().find("Subject: Refund Requested"), std::string::npos);
  EXPECT_EQ(err_.str(), "vdcread: " + areaText_ + ": no message 9\n");
}

TEST_P(ListerTest, AMissingBaseIsReportedAndNotCreated) {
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
        testing::RunProcess({testing::BinPath("vdcread"), Area(), "2"}, "", options);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.output.find(std::string("Subject: ") + c.subject + "\n"), std::string::npos)
        << c.charset << ":\n"
        << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, ListerTest, ::testing::ValuesIn(kBaseKinds),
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
