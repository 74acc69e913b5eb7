// A JAM base written by vdcimprt, read by an independent JAM reader: jamnntpd serves it
// over NNTP on the loopback interface of a private network namespace, and a small
// NNTP client reads back the group's count and every article.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "jam_base.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

struct Article {
  int number = 0;
  std::string from, to, subject, date;
  std::vector<std::string> body;
};

struct Group {
  int count = -1, first = -1, last = -1;
  std::vector<Article> articles;
};

// The client's report, as nntp_read.py prints it.
Group ParseReport(const std::string& output) {
  Group g;
  std::istringstream in(output);
  std::string line;
  Article* a = nullptr;
  auto rest = [&](size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
  while (std::getline(in, line)) {
    if (line.rfind("GROUP ", 0) == 0) {
      std::istringstream(line.substr(6)) >> g.count >> g.first >> g.last;
    } else if (line.rfind("ARTICLE ", 0) == 0) {
      g.articles.emplace_back();
      a = &g.articles.back();
      a->number = std::stoi(line.substr(8));
    } else if (a != nullptr && line.rfind("FROM ", 0) == 0) {
      a->from = rest(5);
    } else if (a != nullptr && line.rfind("TO ", 0) == 0) {
      a->to = rest(3);
    } else if (a != nullptr && line.rfind("SUBJECT ", 0) == 0) {
      a->subject = rest(8);
    } else if (a != nullptr && line.rfind("DATE ", 0) == 0) {
      a->date = rest(5);
    } else if (a != nullptr && line.rfind("| ", 0) == 0) {
      a->body.push_back(rest(2));
    } else if (a != nullptr && line == "|") {
      a->body.emplace_back();
    }
  }
  return g;
}

// The command that runs a program in a private network namespace with its loopback up:
// as root, or else as root of a new user namespace. Empty when neither can be made.
std::vector<std::string> PrivateNetwork(std::string* why) {
  const std::vector<std::string> ways[] = {{"unshare", "-n"}, {"unshare", "-r", "-n"}};
  for (std::vector<std::string> prefix : ways) {
    prefix.insert(prefix.end(), {"sh", "-c", "ip link set lo up && exec \"$@\"", "sh"});
    std::vector<std::string> probe = prefix;
    probe.push_back("true");
    ProcessResult r = testing::RunProcess(probe, "");
    if (r.exitStatus == 0) return prefix;
    *why = "no private network namespace can be made here: " + r.errors;
  }
  return {};
}

bool ReaderAvailable(std::string* why) {
  for (const char* tool : {"/usr/sbin/jamnntpd", "/usr/bin/faketime", "/usr/bin/unshare"}) {
    if (!testing::Exists(tool)) {
      *why = std::string(tool) + " is not installed (jamnntpd:i386, faketime, util-linux)";
      return false;
    }
  }
  return true;
}

struct Posted {
  std::string clock;  // the moment of posting, for faketime
  std::vector<std::string> lines;
  std::vector<std::string> switches;
  std::string from, to, subject, date;  // as the reader should show them
  std::vector<std::string> body;
  std::string file;  // the text file's bytes when not the lines ended by CR LF
};

TEST(PosterJamReaderTest, AnIndependentReaderSeesEveryMessageAsPosted) {
  std::string why;
  if (!ReaderAvailable(&why)) GTEST_SKIP() << why;
  TempDir dir;
  fs::create_directory(dir / "msg");
  const std::string location = dir / "msg/general";
  ASSERT_TRUE(CreateJamBase(location));

  std::vector<std::string> longLines;
  for (int i = 0; i < 150; ++i)
    longLines.push_back("Line " + std::to_string(i) + " " +
                        std::string(60, static_cast<char>('a' + i % 26)));
  const std::vector<Posted> posted = {
      {"1995-06-15 14:30:00",
       {"Hello"},
       {},
       "Sysop",
       "All",
       "Your Access Level",
       "Thu, 15 Jun 1995 14:30:00 GMT",
       {"Hello"}},
      {"2024-02-29 23:59:00",
       {"\x01MSGID: 2:250/10 12345678",
        "\x01"
        "CHRS: IBMPC 2",
        "Dear Jane,", "", "your upgrade is active.", "  indented line"},
       {"-TJANE_SAMPLE", "-FThe_Sysop", "-SUpgrade_bought"},
       "The Sysop",
       "Jane Sample",
       "Upgrade bought",
       "Thu, 29 Feb 2024 23:59:00 GMT",
       {"Dear Jane,", "", "your upgrade is active.", "  indented line"}},
      {"2026-01-02 03:04:00",
       longLines,
       {"-SA_long_one"},
       "Sysop",
       "All",
       "A long one",
       "Fri, 2 Jan 2026 03:04:00 GMT",
       longLines},
      // As a Linux editor saves it: every line ended by LF alone.
      {"2026-03-04 05:06:00",
       {},
       {},
       "Sysop",
       "All",
       "Subject line",
       "Wed, 4 Mar 2026 05:06:00 GMT",
       {"first line", "", "third line"},
       "%SSubject_line\nfirst line\n\nthird line\n"},
  };
  testing::ProcessOptions options = InDirectory(dir.str());
  options.setEnv["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  for (const Posted& p : posted) {
    testing::WriteFile(dir / "VELDCHIT.TMP", p.file.empty() ? TextFile(p.lines) : p.file);
    std::vector<std::string> argv = {"faketime", "-f", "@" + p.clock};
    for (const std::string& word : PostInto(location, p.switches)) argv.push_back(word);
    ProcessResult r = testing::RunProcess(argv, "", options);
    ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  }

  const std::string script = (fs::path(__FILE__).parent_path() / "nntp_read.py").string();
  const std::string work = dir / "nntp";
  fs::create_directory(work);
  std::vector<std::string> argv = PrivateNetwork(&why);
  if (argv.empty()) GTEST_SKIP() << why;
  argv.insert(argv.end(), {"python3", script, work, "5119", "VELDC.TEST", location});
  ProcessResult r = testing::RunProcess(argv, "");
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  const Group g = ParseReport(r.output);
  EXPECT_EQ(g.count, 4) << r.output;
  EXPECT_EQ(g.first, 1);
  EXPECT_EQ(g.last, 4);
  ASSERT_EQ(g.articles.size(), posted.size()) << r.output;
  for (size_t i = 0; i < posted.size(); ++i) {
    const Article& a = g.articles[i];
    const Posted& p = posted[i];
    EXPECT_EQ(a.number, static_cast<int>(i + 1));
    EXPECT_EQ(a.from, p.from) << "article " << a.number;
    EXPECT_EQ(a.to, p.to) << "article " << a.number;
    EXPECT_EQ(a.subject, p.subject) << "article " << a.number;
    EXPECT_EQ(a.date, p.date) << "article " << a.number;
    EXPECT_EQ(a.body, p.body) << "article " << a.number;
  }
}

}  // namespace
}  // namespace veldc::poster
