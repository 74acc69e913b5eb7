// Eight posters on one Hudson base at once, as on eight nodes sharing a disk:
// every message arrives once, numbered without a gap, its text intact.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "poster/bases/hudson_area.h"
#include "poster/bases/hudson_snapshot.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Starts eight vdcimprt processes on one Hudson base, each with 25 files in a directory of its
// own, and reads the board back once all have ended. Every text is unique and serves as the key of
// a map to its addressee; each message found strikes its entry out, so a lost, doubled or mixed-up
// text shows.
constexpr int kNodes = 8;
constexpr int kPerNode = 25;

std::string MessageText(int node, int message) {
  // Long enough to take two text blocks, different for every message; the lines stay
  // below 255 characters, which the reader would cut into pieces.
  std::string text = "Node " + std::to_string(node) + " message " + std::to_string(message) + "\r";
  // At most 120 + 49 + 24 = 193 characters here and 200 in the next line. Whole texts run from 339
  // to 413 characters, more than the 255 of one block and less than the 510 of two.
  text +=
      std::string(static_cast<size_t>(120 + node * 7 + message), static_cast<char>('a' + node)) +
      "\r";
  text += std::string(200, static_cast<char>('z' - message)) + "\r";
  return text;
}

TEST(PosterConcurrencyTest, EightNodesPostingAtOnceLoseNothingAndRepeatNothing) {
  TempDir dir;
  const std::string base = dir / "msg";
  fs::create_directory(base);
  std::map<std::string, std::string> expected;  // text -> addressee
  for (int node = 0; node < kNodes; ++node) {
    const std::string nodeDir = dir / ("node" + std::to_string(node));
    fs::create_directory(nodeDir);
    for (int m = 0; m < kPerNode; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "M%02d.TXT", m);
      const std::string text = MessageText(node, m);
      std::string file;
      // The file needs CR LF line ends, but the base keeps CR alone, so the map is keyed by the
      // text before this change.
      for (char c : text) file += c == '\r' ? std::string("\r\n") : std::string(1, c);
      testing::WriteFile(nodeDir + "/" + name, "%TUser_" + std::to_string(node) + "\r\n" + file);
      expected[text] = "User " + std::to_string(node);
    }
  }

  std::vector<std::unique_ptr<testing::Conversation>> posters;
  for (int node = 0; node < kNodes; ++node) {
    // All posters are started before the first Wait; waiting inside this loop would run them one
    // after another and test nothing.
    posters.push_back(std::make_unique<testing::Conversation>(std::vector<std::string>{
        testing::BinPath("vdcimprt"), dir / ("node" + std::to_string(node)) + "/*.TXT",
        "-AH001" + base + "/", "-SConcurrent"}));
    ASSERT_TRUE(posters.back()->started());
  }
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(posters[node]->Wait(std::chrono::minutes(5)), 0)
        << "node " << node << ": " << posters[node]->output();
    // The poster deletes a file once it is posted, so an empty directory means that none was held
    // back.
    EXPECT_TRUE(fs::is_empty(dir / ("node" + std::to_string(node)))) << "node " << node;
  }

  std::vector<HudsonMessage> messages;
  ASSERT_TRUE(ReadHudsonBoard("001" + base + "/", &messages));
  ASSERT_EQ(messages.size(), static_cast<size_t>(kNodes * kPerNode));
  for (size_t i = 0; i < messages.size(); ++i) {
    // Message numbers count from 1, record positions from 0.
    EXPECT_EQ(messages[i].number, static_cast<int32_t>(i + 1));
    EXPECT_EQ(messages[i].position, static_cast<int32_t>(i));
    auto it = expected.find(messages[i].text);
    ASSERT_NE(it, expected.end()) << "message " << messages[i].number
                                  << " holds text nobody posted";
    EXPECT_EQ(messages[i].to, it->second);
    expected.erase(it);  // a second copy would not be found again
  }
  EXPECT_TRUE(expected.empty());

  auto area = HudsonArea::Make();
  area->SetLocation("001" + base + "/");
  EXPECT_EQ(area->CheckBase(), HudsonBaseState::kComplete);
  ASSERT_EQ(area->Open(), 0);
  // Nothing was ever deleted, so the highest number equals the number of messages.
  EXPECT_EQ(area->GetHighNumber(), kNodes * kPerNode);
  EXPECT_EQ(area->GetTotalMessages(), kNodes * kPerNode);
  EXPECT_EQ(area->CountMessages(), kNodes * kPerNode);
}

}  // namespace
}  // namespace veldc::poster
