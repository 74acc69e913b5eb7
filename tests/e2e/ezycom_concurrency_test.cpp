// Eight posters on one Ezycom base at once, as on eight nodes sharing a disk: in one
// area every message arrives once, numbered without a gap, its text where its header
// says; in eight areas every message gets its own record in the shared index.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "poster/bases/ezycom_snapshot.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs eight real poster processes against one message base and then checks the files they leave.
// The fixture writes 25 message files per node, remembers each text with its addressee, starts all
// the posters and waits for them. One test sends everything to area 7 and checks numbering, text
// placement, count and index; the other gives each node its own area, so that only the index and
// count files are contended.
constexpr int kNodes = 8;
constexpr int kPerNode = 25;

// Node and message number make every text unique, which lets it serve as a map key. The filler
// length varies too: node 2, message 5 gets 139 letters 'c', so a text read from a wrong offset or
// with a wrong length does not match.
std::string MessageText(int node, int message) {
  std::string text = "Node " + std::to_string(node) + " message " + std::to_string(message) + "\r";
  text +=
      std::string(static_cast<size_t>(120 + node * 7 + message), static_cast<char>('a' + node)) +
      "\r";
  return text;
}

// The casts keep a signed char from spreading its sign: the count 200 is stored as the byte 0xC8
// and would otherwise read as 0xFFC8.
uint16_t U16(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

class EzycomConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(base + "/AREA1"); }

  // Writes every node's message files and runs the eight posters at once, node n
  // posting into area areaOf(n).
  void PostFromEightNodes(const std::function<int(int)>& areaOf) {
    // All files are written before the first poster starts, so the processes spend their time
    // posting side by side.
    for (int node = 0; node < kNodes; ++node) {
      const std::string nodeDir = dir / ("node" + std::to_string(node));
      fs::create_directory(nodeDir);
      for (int m = 0; m < kPerNode; ++m) {
        char name[16];
        std::snprintf(name, sizeof name, "M%02d.TXT", m);
        std::string file;
        for (char c : MessageText(node, m))
          file += c == '\r' ? std::string("\r\n") : std::string(1, c);
        // The first line names the addressee, with an underscore for the space: "%TUser_3" arrives
        // as "User 3", the value remembered for the check.
        testing::WriteFile(nodeDir + "/" + name, "%TUser_" + std::to_string(node) + "\r\n" + file);
        expected[MessageText(node, m)] = "User " + std::to_string(node);
      }
    }
    std::vector<std::unique_ptr<testing::Conversation>> posters;
    for (int node = 0; node < kNodes; ++node) {
      char area[8];
      // The area goes in front of the base path as four digits, so area 7 gives "-AE0007" followed
      // by the path.
      std::snprintf(area, sizeof area, "%04d", areaOf(node));
      posters.push_back(std::make_unique<testing::Conversation>(std::vector<std::string>{
          testing::BinPath("vdcimprt"), dir / ("node" + std::to_string(node)) + "/*.TXT",
          "-AE" + std::string(area) + base + "/", "-SConcurrent"}));
      ASSERT_TRUE(posters.back()->started());
    }
    for (int node = 0; node < kNodes; ++node) {
      EXPECT_EQ(posters[node]->Wait(std::chrono::minutes(5)), 0)
          << "node " << node << ": " << posters[node]->output();
      // The poster removes a file once it is posted, so an empty directory means all 25 were
      // taken.
      EXPECT_TRUE(fs::is_empty(dir / ("node" + std::to_string(node)))) << "node " << node;
    }
  }

  TempDir dir;
  // Must stay below dir, from which it is initialised.
  const std::string base = dir / "ezy";
  std::map<std::string, std::string> expected;  // text -> addressee
};

TEST_F(EzycomConcurrencyTest, EightNodesInOneAreaLoseNothingAndRepeatNothing) {
  PostFromEightNodes([](int) { return 7; });
  std::vector<EzycomMessage> messages;
  ASSERT_TRUE(ReadEzycomArea("0007" + base + "/", &messages));
  ASSERT_EQ(messages.size(), static_cast<size_t>(kNodes * kPerNode));
  const std::string texts = testing::ReadFile(base + "/AREA1/msgt007.bbs");
  uint32_t end = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    const EzycomMessage& m = messages[i];
    EXPECT_EQ(m.number, static_cast<int32_t>(i + 1));
    // Each text where its header says, right after the one before.
    EXPECT_EQ(m.textOffset, end);
    end = m.textOffset + m.textLength;
    // The stored length includes a closing NUL, which the text from the driver lacks.
    EXPECT_EQ(texts.substr(m.textOffset, m.textLength), m.text + '\0');
    auto it = expected.find(m.text);
    ASSERT_NE(it, expected.end()) << "message " << m.number << " holds text nobody posted";
    EXPECT_EQ(m.to, it->second);
    expected.erase(it);  // a second copy would not be found again
  }
  EXPECT_TRUE(expected.empty());
  // Together with the offset checks this leaves no stray bytes in the text file, neither between
  // texts nor after the last.
  EXPECT_EQ(end, texts.size());
  // Counts are two bytes per area from area 1 on, so area 7 is at offset 12.
  EXPECT_EQ(U16(testing::ReadFile(base + "/msgcount.bbs"), 2 * 6), kNodes * kPerNode);
  const std::string fast = testing::ReadFile(base + "/msgfast.bbs");
  ASSERT_EQ(fast.size(), 8u * kNodes * kPerNode);
  std::set<uint16_t> numbers;
  // An index record is eight bytes with the message number at 6. 200 records with 200 different
  // numbers leave no room for a repeat.
  for (size_t r = 0; r < fast.size(); r += 8) numbers.insert(U16(fast, r + 6));
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kNodes * kPerNode));
}

TEST_F(EzycomConcurrencyTest, EightAreasAppendingToTheSharedIndexKeepEveryRecord) {
  PostFromEightNodes([](int node) { return node + 1; });
  const std::string fast = testing::ReadFile(base + "/msgfast.bbs");
  ASSERT_EQ(fast.size(), 8u * kNodes * kPerNode);
  std::set<std::pair<uint16_t, uint16_t>> records;  // area, number
  // Numbers start again in each area, so only the pair of area, at offset 4, and number identifies
  // a record.
  for (size_t r = 0; r < fast.size(); r += 8) records.insert({U16(fast, r + 4), U16(fast, r + 6)});
  EXPECT_EQ(records.size(), static_cast<size_t>(kNodes * kPerNode));
  const std::string counts = testing::ReadFile(base + "/msgcount.bbs");
  for (int area = 1; area <= kNodes; ++area) {
    EXPECT_EQ(U16(counts, 2 * (area - 1)), kPerNode) << "area " << area;
    std::vector<EzycomMessage> messages;
    char location[8];
    std::snprintf(location, sizeof location, "%04d", area);
    ASSERT_TRUE(ReadEzycomArea(location + base + "/", &messages));
    EXPECT_EQ(messages.size(), static_cast<size_t>(kPerNode));
  }
}

}  // namespace
}  // namespace veldc::poster
