// A JAM base written by vdcimprt, read by an independent JAM reader: jamnntpd serves it
// over NNTP on the loopback interface of a private network namespace, and a small
// NNTP client reads back the group's count and every article.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "jam_base.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

// Posts messages with the real program, has nntp_read.py fetch them back from the server, and
// compares what arrives with what was posted. The script's printed report is the only link between
// the two sides: ParseReport turns it into a Group whose articles are in the order printed. The
// server side runs behind the command prefix from PrivateNetwork, so that has to succeed first;
// where it cannot, the tests skip. One test checks names, dates and bodies in a sound base, the
// other checks that bases altered on disk are served completely after a further post.
struct Article {
  int number = 0;
  std::string from, to, subject, date;
  std::vector<std::string> body;
};

// The numbers stay at -1 until a GROUP line is parsed, so a count below zero means that no report
// was read, unlike an empty group's 0.
struct Group {
  int count = -1, first = -1, last = -1;
  std::vector<Article> articles;
};

// The client's report, as nntp_read.py prints it.
Group ParseReport(const std::string& output) {
  Group g;
  std::istringstream in(output);
  std::string line;
  // Points at the article being filled and stays null until the first ARTICLE line; the field
  // branches test it, so stray lines before that are ignored.
  Article* a = nullptr;
  auto rest = [&](size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
  while (std::getline(in, line)) {
    if (line.rfind("GROUP ", 0) == 0) {
      std::istringstream(line.substr(6)) >> g.count >> g.first >> g.last;
    } else if (line.rfind("ARTICLE ", 0) == 0) {
      g.articles.emplace_back();
      // Taken anew for each article, because growing the vector may move its elements and leave an
      // older pointer dangling.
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
      // The "| " mark keeps body text apart from the report's keywords: a body line "FROM x"
      // arrives as "| FROM x". Only two characters are cut, so leading blanks of the text survive.
      a->body.push_back(rest(2));
    } else if (a != nullptr && line == "|") {
      // An empty body line may be printed as the bare mark; it must still count as a line or the
      // bodies would not compare equal.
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
    // A new network namespace starts with its loopback down, so the shell raises it first. The
    // last "sh" fills $0; words appended later become "$@", and without it the first of them would
    // be lost. exec puts the program in the shell's place, so its exit status comes back directly.
    prefix.insert(prefix.end(), {"sh", "-c", "ip link set lo up && exec \"$@\"", "sh"});
    // Tries the whole chain with a harmless program, so a missing right or tool is noticed before
    // the real command runs.
    std::vector<std::string> probe = prefix;
    probe.push_back("true");
    ProcessResult r = testing::RunProcess(probe, "");
    // When the first way fails and the second works, *why still holds the first error. Callers
    // must therefore judge by the returned command, not by *why alone.
    if (r.exitStatus == 0) return prefix;
    *why = "no private network namespace can be made here: " + r.errors;
  }
  return {};
}

// One message with both its input and what the reader should report. The entries are filled by
// position, so the order of the members matters.
struct Posted {
  std::string clock;  // the moment of posting, for faketime
  std::vector<std::string> lines;
  std::vector<std::string> switches;
  std::string from, to, subject, date;  // as the reader should show them
  std::vector<std::string> body;
  std::string file;  // the text file's bytes when not the lines ended by CR LF
};

TEST(PosterJamReaderTest, AnIndependentReaderSeesEveryMessageAsPosted) {
  for (const char* tool : {"jamnntpd", "faketime", "unshare", "ip", "python3"})
    VELDC_NEED_TOOL(tool);
  TempDir dir;
  fs::create_directory(dir / "msg");
  const std::string location = dir / "msg/general";
  ASSERT_TRUE(CreateJamBase(location));

  // 150 lines make 10390 bytes once stored with a CR each, so this is a long text read back line
  // by line.
  std::vector<std::string> longLines;
  for (int i = 0; i < 150; ++i)
    longLines.push_back("Line " + std::to_string(i) + " " +
                        std::string(60, static_cast<char>('a' + i % 26)));
  // With no switches the defaults Sysop, All and "Your Access Level" appear. -TJANE_SAMPLE is
  // shown as "Jane Sample", while the subject keeps its lower-case word. Control lines must not
  // show up in the body. In the last entry the leading %S line supplies the subject and is dropped
  // from the text.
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
  // A successful post removes the text file, so it is written anew each time. Posting in list
  // order lets article i+1 be compared with entry i.
  for (const Posted& p : posted) {
    testing::WriteFile(dir / "VELDCHIT.TMP", p.file.empty() ? TextFile(p.lines) : p.file);
    std::vector<std::string> argv = {"faketime", "-f", "@" + p.clock};
    for (const std::string& word : PostInto(location, p.switches)) argv.push_back(word);
    ProcessResult r = testing::RunProcess(argv, "", options);
    ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  }

  const std::string script = std::string(VELDC_SOURCE_DIR) + "/tests/e2e/nntp_read.py";
  const std::string work = dir / "nntp";
  fs::create_directory(work);
  std::string why;
  std::vector<std::string> argv = PrivateNetwork(&why);
  // The posts have been checked by now; only the reading part is skipped.
  if (argv.empty()) GTEST_SKIP() << why;
  argv.insert(argv.end(), {"python3", script, work, "5119", "VELDC.TEST", location});
  ProcessResult r = testing::RunProcess(argv, "");
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  const Group g = ParseReport(r.output);
  EXPECT_EQ(g.count, 4) << r.output;
  EXPECT_EQ(g.first, 1);
  EXPECT_EQ(g.last, 4);
  // Fatal, because the loop below indexes both lists with the same i.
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

// The group jamnntpd serves from the base, read through the NNTP client.
Group ServedGroup(const std::string& location, const std::string& work, std::string* why) {
  const std::string script = (fs::path(__FILE__).parent_path() / "nntp_read.py").string();
  fs::create_directory(work);
  std::vector<std::string> argv = PrivateNetwork(why);
  // The default Group with its count of -1 tells the caller that no server could be run.
  if (argv.empty()) return {};
  argv.insert(argv.end(), {"python3", script, work, "5119", "VELDC.TEST", location});
  ProcessResult r = testing::RunProcess(argv, "");
  // Not fatal, since the function must return a value; the output is parsed even after a failure.
  EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
  return ParseReport(r.output);
}

// Overwrites four bytes with v, low byte first, and writes the whole file back. The four bytes
// must already lie inside the file. 40 at offset 12 becomes 28 00 00 00 in hex.
void Put32At(const std::string& path, size_t offset, uint32_t v) {
  std::string bytes = testing::ReadFile(path);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
  testing::WriteFile(path, bytes);
}

// A base as mail editors make it (no text file yet), and bases the poster rebuilds
// before it posts (index records lost, the active counter high): the independent
// reader sees every message, numbered once.
TEST(PosterJamReaderTest, PostsIntoABaseWithoutTextFileAndRebuiltBasesAreServed) {
  for (const char* tool : {"jamnntpd", "unshare", "ip", "python3"}) VELDC_NEED_TOOL(tool);
  std::string why;
  TempDir dir;
  fs::create_directory(dir / "msg");
  const testing::ProcessOptions options = InDirectory(dir.str());
  auto post = [&](const std::string& location, const std::string& line) {
    testing::WriteFile(dir / "VELDCHIT.TMP", TextFile({line}));
    ProcessResult r = testing::RunProcess(PostInto(location, {"-SSeen"}), "", options);
    EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
    // Two line ends are the full output of a normal post, so a rebuild must not print anything
    // either.
    EXPECT_EQ(r.output, "\n\n") << line;
  };

  const std::string fresh = dir / "msg/fresh";
  ASSERT_TRUE(CreateJamBase(fresh));
  fs::remove(fresh + ".jdt");
  post(fresh, "the first message of a new base");
  const Group g = ServedGroup(fresh, dir / "nntp-fresh", &why);
  // Both conditions are needed: why can hold a message although the second way worked, and a
  // negative count alone could be a failed script, which should not pass as a skip.
  if (!why.empty() && g.count < 0) GTEST_SKIP() << why;
  EXPECT_EQ(g.count, 1);
  ASSERT_EQ(g.articles.size(), 1u);
  EXPECT_EQ(g.articles[0].subject, "Seen");
  EXPECT_EQ(g.articles[0].body, (std::vector<std::string>{"the first message of a new base"}));

  // Each damage is applied to a base of two messages. The index then has 16 bytes, so cutting it
  // to 8 leaves one record and to 0 none; the third case sets the active counter from 2 to 40.
  struct Case {
    const char* name;
    void (*damage)(const std::string& location);
  } cases[] = {
      {"index one record short", [](const std::string& l) { fs::resize_file(l + ".jdx", 8); }},
      {"index two records short", [](const std::string& l) { fs::resize_file(l + ".jdx", 0); }},
      {"active counter high", [](const std::string& l) { Put32At(l + ".jhr", 12, 40); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A base of its own for each case, so that no damage carries over to the next.
    const std::string location = dir / ("msg/damaged" + std::to_string(++n));
    ASSERT_TRUE(CreateJamBase(location));
    post(location, "one");
    post(location, "two");
    c.damage(location);
    // This post meets the damage and has to rebuild the base before adding its message; the reader
    // must then find three articles numbered 1 to 3.
    post(location, "three");
    const Group d = ServedGroup(location, dir / ("nntp" + std::to_string(n)), &why);
    EXPECT_EQ(d.count, 3) << c.name;
    EXPECT_EQ(d.first, 1) << c.name;
    EXPECT_EQ(d.last, 3) << c.name;
    ASSERT_EQ(d.articles.size(), 3u) << c.name;
    const char* texts[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d.articles[i].number, i + 1) << c.name;
      EXPECT_EQ(d.articles[i].body, (std::vector<std::string>{texts[i]})) << c.name;
    }
  }
}

}  // namespace
}  // namespace veldc::poster
