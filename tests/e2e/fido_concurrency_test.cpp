// Eight posters saving into one *.MSG directory at once, as on eight nodes sharing a
// disk: every message gets a number of its own and keeps its own text.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "poster/bases/fido_area.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int kNodes = 8;
constexpr int kPerNode = 25;

std::string MessageText(int node, int message) {
  // Longer than the driver's buffer for some, so that the header is written after the
  // text has gone to disk; different for every message.
  std::string text = "Node " + std::to_string(node) + " message " + std::to_string(message) + "\r";
  for (int line = 0; line < 1 + message; ++line)
    text += std::string(200, static_cast<char>('a' + (node + line) % 26)) + "\r";
  return text;
}

TEST(FidoConcurrencyTest, EightPostersAtOnceNeverShareANumberOrAText) {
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
      for (char c : text) file += c == '\r' ? std::string("\r\n") : std::string(1, c);
      testing::WriteFile(nodeDir + "/" + name, "%TUser_" + std::to_string(node) + "\r\n" + file);
      expected[text] = "User " + std::to_string(node);
    }
  }

  std::vector<std::unique_ptr<testing::Conversation>> posters;
  for (int node = 0; node < kNodes; ++node) {
    posters.push_back(std::make_unique<testing::Conversation>(std::vector<std::string>{
        testing::BinPath("vdcimprt"), dir / ("node" + std::to_string(node)) + "/*.TXT",
        "-AF" + base, "-SConcurrent"}));
    ASSERT_TRUE(posters.back()->started());
  }
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(posters[node]->Wait(std::chrono::minutes(5)), 0)
        << "node " << node << ": " << posters[node]->output();
    EXPECT_TRUE(fs::is_empty(dir / ("node" + std::to_string(node)))) << "node " << node;
  }

  size_t files = 0;
  for (const auto& e : fs::directory_iterator(base)) {
    ++files;
    EXPECT_EQ(e.path().extension(), ".msg") << e.path() << " is no message";
  }
  EXPECT_EQ(files, static_cast<size_t>(kNodes * kPerNode));
  auto area = FidoArea::Make();
  area->SetLocation(base);
  // Numbers 2 to 201, each once: a writer that lost a race took the next free one.
  std::vector<int32_t> numbers;
  for (area->FindFrom(0); area->Found(); area->FindNext()) numbers.push_back(area->GetNumber());
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kNodes * kPerNode));
  EXPECT_EQ(numbers.front(), 2);
  EXPECT_EQ(numbers.back(), 1 + kNodes * kPerNode);
  for (int32_t number : numbers) {
    area->SetPosition(number);
    area->ReadText();
    ASSERT_EQ(area->Error(), 0) << number;
    std::string text;
    while (!area->AtTextEnd()) text += static_cast<char>(area->ReadChar());
    auto it = expected.find(text);
    ASSERT_NE(it, expected.end()) << "message " << number << " holds text nobody posted: " << text.substr(0, 300);
    EXPECT_EQ(area->GetTo(), it->second) << number;
    expected.erase(it);  // a second copy would not be found again
  }
  EXPECT_TRUE(expected.empty());
}

}  // namespace
}  // namespace veldc::poster
