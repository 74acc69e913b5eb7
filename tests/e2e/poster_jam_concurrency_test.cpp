// Eight posters on one JAM base at once, as on eight nodes sharing a disk: every
// message arrives once, numbered without a gap, its header and text intact.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "jam_base.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Builds 25 text files in each of eight directories and records the header expected for each text,
// then starts one poster process per directory against the same base. Only after all are running
// does it wait for them, so their saves can overlap. The base is then read twice: through the
// driver's snapshot, matched by text, and as raw index and header bytes. The first line of a text
// names its node and message, which keeps the 200 texts distinct.
constexpr int kNodes = 8;
constexpr int kPerNode = 25;

// Different for every message; every fourth one is long enough for the spill file.
std::vector<std::string> MessageLines(int node, int message) {
  std::vector<std::string> lines = {"Node " + std::to_string(node) + " message " +
                                    std::to_string(message)};
  // Messages 0, 4, ... 24 get 70 rows. For node 0, message 0 that is 17 bytes for the first line
  // plus 70 rows of 61 with the carriage return, 4287 in all.
  const int rows = message % 4 == 0 ? 70 : 2;
  for (int i = 0; i < rows; ++i)
    lines.push_back(std::string(static_cast<size_t>(60 + node * 7 + message),
                                static_cast<char>('a' + (node + i) % 26)));
  return lines;
}

TEST(PosterJamConcurrencyTest, EightNodesPostingAtOnceLoseNothingAndRepeatNothing) {
  TempDir dir;
  fs::create_directory(dir / "msg");
  const std::string location = dir / "msg/shared";
  ASSERT_TRUE(CreateJamBase(location));
  struct Posted {
    std::string to, subject;
  };
  // Keyed by text because the order in which the nodes get their turn is not known beforehand.
  std::map<std::string, Posted> expected;  // text -> header
  for (int node = 0; node < kNodes; ++node) {
    const std::string nodeDir = dir / ("node" + std::to_string(node));
    fs::create_directory(nodeDir);
    for (int m = 0; m < kPerNode; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "M%02d.TXT", m);
      std::vector<std::string> lines = MessageLines(node, m);
      std::string text;
      // The text is collected before the %T and %S lines go in, since those set the header and
      // must not appear in the stored text.
      for (const std::string& line : lines) text += line + "\r";
      lines.insert(lines.begin(),
                   {"%TUser_" + std::to_string(node),
                    "%SNode " + std::to_string(node) + " number " + std::to_string(m)});
      testing::WriteFile(nodeDir + "/" + name, TextFile(lines));
      expected[text] = {"User " + std::to_string(node),
                        "Node " + std::to_string(node) + " number " + std::to_string(m)};
    }
  }

  // Waiting inside the loop that starts the posters would run them one after another and test no
  // contention.
  std::vector<std::unique_ptr<testing::Conversation>> posters;
  for (int node = 0; node < kNodes; ++node) {
    const std::string nodeDir = dir / ("node" + std::to_string(node));
    testing::ProcessOptions options = InDirectory(nodeDir);
    posters.push_back(
        std::make_unique<testing::Conversation>(PostInto(location, {nodeDir + "/*.TXT"}), options));
    ASSERT_TRUE(posters.back()->started());
  }
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(posters[node]->Wait(std::chrono::minutes(5)), 0)
        << "node " << node << ": " << posters[node]->output();
    // This is also the poster's working directory, so a text file not removed or a spill file left
    // behind fails here.
    EXPECT_TRUE(fs::is_empty(dir / ("node" + std::to_string(node)))) << "node " << node;
  }

  JamSnapshot s;
  ASSERT_TRUE(ReadJamBase(location, &s));
  EXPECT_EQ(s.active, static_cast<uint32_t>(kNodes * kPerNode));
  EXPECT_EQ(s.modCounter, static_cast<uint32_t>(kNodes * kPerNode));
  EXPECT_EQ(s.highNumber, kNodes * kPerNode);
  ASSERT_EQ(s.messages.size(), static_cast<size_t>(kNodes * kPerNode));
  for (size_t i = 0; i < s.messages.size(); ++i) {
    const JamMessage& m = s.messages[i];
    // Any interleaving of the nodes is accepted, but position i must hold number i + 1.
    EXPECT_EQ(m.number, static_cast<int32_t>(i + 1));
    auto it = expected.find(m.text);
    ASSERT_NE(it, expected.end()) << "message " << m.number << " holds text nobody posted";
    EXPECT_EQ(m.to, it->second.to) << "message " << m.number;
    EXPECT_EQ(m.subject, it->second.subject) << "message " << m.number;
    EXPECT_EQ(m.from, "Sysop");
    expected.erase(it);  // a second copy would not be found again
  }
  EXPECT_TRUE(expected.empty());
  EXPECT_FALSE(testing::Exists(location + ".jsv"));
  // Every index record points at the header of its own number.
  const std::string jdx = testing::ReadFile(location + ".jdx");
  const std::string jhr = testing::ReadFile(location + ".jhr");
  ASSERT_EQ(jdx.size(), static_cast<size_t>(8 * kNodes * kPerNode));
  for (size_t n = 0; n < jdx.size() / 8; ++n) {
    // An index record is eight bytes, with the header's offset in the last four.
    const uint32_t offset = Le32At(jdx, n * 8 + 4);
    // The fixed part of a header is 76 bytes; the added 1 lets a header end exactly at the end of
    // the file.
    ASSERT_LT(offset + 76u, jhr.size() + 1);
    EXPECT_EQ(Le32At(jhr, offset + 48), n + 1) << "index record " << n;
  }
}

}  // namespace
}  // namespace veldc::poster
