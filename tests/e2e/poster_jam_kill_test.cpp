// A poster killed at each of its writes while it saves into a JAM base: readers never
// see half a message, and the next post repairs the base, reusing no number and
// sharing no text.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "jam_base.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

struct KillCase {
  const char* name;
  int lines;          // of the message that is hit; enough of them go through the spill file
  const char* error;  // empty: killed; else the write fails with this error
};

std::vector<std::string> Lines(const std::string& word, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(word + " " + std::to_string(i) + std::string(70, '.'));
  return lines;
}

std::string Stored(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  return text;
}

// The messages must be some of the posted ones, whole and in posting order.
void ExpectWholeMessages(const JamSnapshot& s, const std::vector<std::string>& posted,
                         const std::string& when) {
  size_t next = 0;
  int32_t lastNumber = 0;
  for (const JamMessage& m : s.messages) {
    while (next < posted.size() && posted[next] != m.text) ++next;
    ASSERT_LT(next, posted.size()) << when << ": message " << m.number << " is not one posted";
    EXPECT_GT(m.number, lastNumber) << when;
    lastNumber = m.number;
    ++next;
  }
}

TEST(PosterJamKillTest, AKillAtAnyWriteOfASaveLeavesABaseTheNextPostRepairs) {
  VELDC_NEED_TOOL("strace");
  const KillCase cases[] = {{"short text", 3, ""},
                            {"text through the spill file", 80, ""},
                            {"short text, disk full", 3, "ENOSPC"},
                            {"text through the spill file, disk full", 80, "ENOSPC"}};
  std::map<int, int> writesOf;  // lines -> the first write number a run did not reach
  for (const KillCase& c : cases) {
    const std::vector<std::string> first = Lines("first", 2);
    const std::vector<std::string> second = Lines("second", c.lines);
    const std::vector<std::string> third = Lines("third", 4);
    const std::vector<std::string> texts = {Stored(first), Stored(second), Stored(third)};
    bool endedOnItsOwn = false;
    for (int nth = 1; nth < 200 && !endedOnItsOwn; ++nth) {
      const std::string when = std::string(c.name) + ", at write " + std::to_string(nth);
      TempDir dir;
      fs::create_directory(dir / "msg");
      const std::string location = dir / "msg/area";
      ASSERT_TRUE(CreateJamBase(location));
      const testing::ProcessOptions options = InDirectory(dir.str());
      testing::WriteFile(dir / "FIRST.TMP", TextFile(first));
      ASSERT_EQ(testing::RunProcess(PostInto(location, {"FIRST.TMP"}), "", options).exitStatus, 0);

      testing::WriteFile(dir / "VELDCHIT.TMP", TextFile(second));
      ProcessResult killed =
          testing::RunProcess(testing::WithFault({.syscall = "write", .nth = nth, .error = c.error},
                                                 PostInto(location)),
                              "", TracedInDirectory(dir.str()));
      // In a sanitizer build the runtime writes too, and it gives up on a write that
      // fails; such a run tells nothing about the poster.
      if (*c.error != 0 && killed.errors.find("Sanitizer") != std::string::npos) continue;
      if (*c.error != 0) {
        // A failed write is reported, or it was the console's and the message is in;
        // the killed runs of the same text told how many writes there are.
        ASSERT_TRUE(killed.exitStatus == 0 || killed.exitStatus == 2)
            << when << ": " << killed.output << killed.errors;
        endedOnItsOwn = nth >= writesOf[c.lines];
      } else if (killed.signal != SIGKILL) {
        ASSERT_EQ(killed.exitStatus, 0) << when << ": " << killed.output << killed.errors;
        endedOnItsOwn = true;
        writesOf[c.lines] = nth;
      }

      JamSnapshot s;
      ASSERT_TRUE(ReadJamBase(location, &s)) << when;
      ExpectWholeMessages(s, texts, when + ", before the next post");
      ASSERT_GE(s.messages.size(), 1u) << when;
      const bool secondSaved = s.messages.size() == 2;
      // A message that is not in the base still has its text file.
      if (!secondSaved) {
        EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP")) << when;
        if (*c.error != 0) {
          EXPECT_NE(killed.output.find("Error saving message"), std::string::npos)
              << when << ": " << killed.output;
          // A failure is cut back at once, not left for the next writer.
          EXPECT_EQ(fs::file_size(location + ".jdt"), texts[0].size()) << when;
          EXPECT_EQ(fs::file_size(location + ".jdx"), 8u) << when;
          EXPECT_FALSE(testing::Exists(location + ".jsv")) << when;
        }
      }

      testing::WriteFile(dir / "THIRD.TMP", TextFile(third));
      ProcessResult next = testing::RunProcess(PostInto(location, {"THIRD.TMP"}), "", options);
      ASSERT_EQ(next.exitStatus, 0) << when << ": " << next.output;

      ASSERT_TRUE(ReadJamBase(location, &s)) << when;
      ExpectWholeMessages(s, texts, when + ", after the next post");
      ASSERT_EQ(s.messages.size(), secondSaved ? 3u : 2u) << when;
      EXPECT_EQ(s.messages.back().text, texts[2]) << when;
      for (size_t i = 0; i < s.messages.size(); ++i)
        EXPECT_EQ(s.messages[i].number, static_cast<int32_t>(i + 1)) << when;
      EXPECT_EQ(s.active, s.messages.size()) << when;
      EXPECT_EQ(s.modCounter, s.messages.size()) << when;
      EXPECT_EQ(s.highNumber, static_cast<int32_t>(s.messages.size())) << when;
      // Nothing a killed save wrote is left over: the files hold exactly these messages.
      size_t textBytes = 0;
      for (const JamMessage& m : s.messages) textBytes += m.text.size();
      EXPECT_EQ(fs::file_size(location + ".jdt"), textBytes) << when;
      EXPECT_EQ(fs::file_size(location + ".jdx"), 8 * s.messages.size()) << when;
      EXPECT_FALSE(testing::Exists(location + ".jsv")) << when;
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(endedOnItsOwn) << c.name << ": the run never got past its writes";
  }
}

// A termination request (or a hang-up) waits until the save is over: whatever write it
// comes at, the base is left whole, with nothing for the next writer to repair.
TEST(PosterJamKillTest, ATerminationRequestAtAnyWriteWaitsForTheSaveToEnd) {
  VELDC_NEED_TOOL("strace");
  const std::vector<std::string> first = Lines("first", 2);
  const std::vector<std::string> second = Lines("second", 80);
  bool endedOnItsOwn = false;
  int terminatedWithTheMessageSaved = 0;
  for (int nth = 1; nth < 200 && !endedOnItsOwn; ++nth) {
    const std::string when = "terminated at write " + std::to_string(nth);
    TempDir dir;
    fs::create_directory(dir / "msg");
    const std::string location = dir / "msg/area";
    ASSERT_TRUE(CreateJamBase(location));
    const testing::ProcessOptions options = InDirectory(dir.str());
    testing::WriteFile(dir / "FIRST.TMP", TextFile(first));
    ASSERT_EQ(testing::RunProcess(PostInto(location, {"FIRST.TMP"}), "", options).exitStatus, 0);
    testing::WriteFile(dir / "VELDCHIT.TMP", TextFile(second));
    std::vector<std::string> argv = {
        "strace", "-qq",         "-o", "/dev/null",
        "-e",     "trace=write", "-e", "inject=write:signal=TERM:when=" + std::to_string(nth)};
    for (const std::string& word : PostInto(location)) argv.push_back(word);
    ProcessResult r = testing::RunProcess(argv, "", TracedInDirectory(dir.str()));
    if (r.signal != SIGTERM) {
      ASSERT_EQ(r.exitStatus, 0) << when << ": " << r.output << r.errors;
      endedOnItsOwn = true;
    }

    JamSnapshot s;
    ASSERT_TRUE(ReadJamBase(location, &s)) << when;
    ExpectWholeMessages(s, {Stored(first), Stored(second)}, when);
    EXPECT_FALSE(testing::Exists(location + ".jsv")) << when;
    EXPECT_EQ(s.active, s.messages.size()) << when;
    EXPECT_EQ(fs::file_size(location + ".jdx"), 8 * s.messages.size()) << when;
    size_t textBytes = 0;
    for (const JamMessage& m : s.messages) textBytes += m.text.size();
    EXPECT_EQ(fs::file_size(location + ".jdt"), textBytes) << when;
    if (s.messages.size() == 2 && r.signal == SIGTERM) ++terminatedWithTheMessageSaved;
    if (s.messages.size() < 2) {
      EXPECT_TRUE(testing::Exists(dir / "VELDCHIT.TMP")) << when;
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(endedOnItsOwn);
  // The requests that came during the save were held until it was over.
  EXPECT_GE(terminatedWithTheMessageSaved, 5);
}

}  // namespace
}  // namespace veldc::poster
