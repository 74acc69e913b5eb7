// vdcimprt posting into Squish bases as a real program: the bytes of a first message,
// a base of 10 000 messages, eight posters at once, and a poster killed (or failing)
// at each of its writes.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "poster/bases/squish_area.h"
#include "poster/bases/squish_snapshot.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using namespace squish;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;

uint32_t U32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  PutU32(bytes, 0, value);
  return bytes;
}

// A text file's lines end in CR LF; the message holds them ending in CR.
std::string FileOf(const std::string& text) {
  std::string file;
  for (char c : text) file += c == '\r' ? std::string("\r\n") : std::string(1, c);
  return file;
}

class SquishPosterTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(dir / "msg"); }

  // A new base with the limits; `keep` goes into the header by hand, as a sysop's
  // tool would set it.
  void CreateBase(uint16_t maxMessages = 0, uint32_t keep = 0) {
    auto area = SquishArea::Make();
    area->SetLocation(location);
    ASSERT_EQ(area->Create(maxMessages, 0), 0);
    if (keep != 0) {
      std::string sqd = testing::ReadFile(location + ".sqd");
      PutU32(sqd, kBhKeepMsgs, keep);
      testing::WriteFile(location + ".sqd", sqd);
    }
  }

  std::vector<std::string> Poster(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {testing::BinPath("vdcimprt")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  ProcessResult Run(const std::vector<std::string>& argv, ProcessOptions options = {}) const {
    options.workingDirectory = dir.str();
    return testing::RunProcess(argv, "", options);
  }

  std::vector<SquishMessage> Messages() const {
    std::vector<SquishMessage> messages;
    EXPECT_TRUE(ReadSquishBase(location, &messages));
    return messages;
  }

  TempDir dir;
  std::string location = dir / "msg/general";
  std::string areaWord = "-AS" + location;
};

// The first message of a new base, posted on 15 June 1995 at 14:30.
TEST_F(SquishPosterTest, TheFirstMessageOfANewBaseComesOutByteForByte) {
  VELDC_NEED_TOOL("faketime");
  CreateBase();
  const std::string sqdBefore = testing::ReadFile(location + ".sqd");
  testing::WriteFile(dir / "VELDCHIT.TMP", "Hello\r\n");
  ProcessOptions options;
  options.setEnv["TZ"] = "UTC";
  options.setEnv["FAKETIME_NO_CACHE"] = "1";
  // The preloaded clock comes before the sanitizers' runtime in an instrumented build.
  options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  std::vector<std::string> argv = {"faketime", "1995-06-15 14:30:00"};
  for (const std::string& word :
       Poster({"VELDCHIT.TMP", "-TAll", areaWord, "-SYour_Access_Level", "-P"}))
    argv.push_back(word);
  ProcessResult r = Run(argv, options);
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.TMP"));

  std::string frame;
  frame += Le32(0xAFAE4453) + Le32(0) + Le32(0) + Le32(245) + Le32(245) + Le32(0);
  frame += std::string(4, '\0');  // frame type 0, reserved
  std::string header;
  header += Le32(0x0101);
  header += "Sysop" + std::string(31, '\0');
  header += "All" + std::string(33, '\0');
  header += "Your Access Level" + std::string(55, '\0');
  header += std::string(16, '\0');  // both addresses
  header += "\xCF\x1E\xC0\x73";     // written
  header += "\xCF\x1E\xC0\x73";     // arrived: the same clock
  header += std::string(2 + 4 + 36 + 4, '\0');
  header += std::string("15 Jun 95  14:30:00") + '\0';
  ASSERT_EQ(header.size(), 238u);
  const std::string text = "\x48\x65\x6C\x6C\x6F\x0D";

  const std::string sqd = testing::ReadFile(location + ".sqd");
  ASSERT_EQ(sqd.size(), 529u);
  EXPECT_EQ(sqd.substr(256, 28), frame);
  EXPECT_EQ(sqd.substr(284, 238), header);
  EXPECT_EQ(sqd.substr(522), text + std::string(1, '\0'));
  EXPECT_EQ(U32(sqd, kBhNumMsgs), 1u);
  EXPECT_EQ(U32(sqd, kBhHighMsg), 1u);
  EXPECT_EQ(U32(sqd, kBhNextUid), 2u);
  EXPECT_EQ(U32(sqd, kBhFirstFrame), 256u);
  EXPECT_EQ(U32(sqd, kBhLastFrame), 256u);
  EXPECT_EQ(U32(sqd, kBhFirstFree), 0u);
  EXPECT_EQ(U32(sqd, kBhLastFree), 0u);
  EXPECT_EQ(U32(sqd, kBhEndFrame), 529u);
  // Everything else of the base header is as Create wrote it.
  std::string expectedHeader = sqdBefore;
  PutU32(expectedHeader, kBhNumMsgs, 1);
  PutU32(expectedHeader, kBhHighMsg, 1);
  PutU32(expectedHeader, kBhNextUid, 2);
  PutU32(expectedHeader, kBhFirstFrame, 256);
  PutU32(expectedHeader, kBhLastFrame, 256);
  PutU32(expectedHeader, kBhEndFrame, 529);
  EXPECT_EQ(sqd.substr(0, 256), expectedHeader);
  EXPECT_EQ(testing::ReadFile(location + ".sqi"), Le32(256) + Le32(1) + Le32(0x682C));

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].date, "06-15-95");
  EXPECT_EQ(messages[0].time, "14:30:00");
  EXPECT_EQ(messages[0].text, "Hello\r");
}

// A base of 10 000 messages (past the 5200 a DOS index could hold) takes posts: the
// first ones through the driver in this process, each under its own lock as a poster
// takes it, the last ones by the poster itself; every one reads back.
TEST_F(SquishPosterTest, ABaseOfTenThousandMessagesTakesPosts) {
  constexpr int kInProcess = 9997;
  CreateBase();
  {
    auto area = SquishArea::Make();
    area->SetLocation(location);
    ASSERT_EQ(area->Open(), 0);
    for (int i = 1; i <= kInProcess; ++i) {
      area->BeginMessage();
      area->WriteLine("message " + std::to_string(i));
      area->SetTo("All");
      ASSERT_EQ(area->Save(), 0) << i;
    }
    area->Close();
  }
  for (int i = kInProcess + 1; i <= kInProcess + 3; ++i) {
    testing::WriteFile(dir / "VELDCHIT.TMP", "message " + std::to_string(i) + "\r\n");
    ProcessResult r = Run(Poster({"VELDCHIT.TMP", "-TAll", areaWord}));
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_FALSE(testing::Exists(dir / "VELDCHIT.TMP"));
  }
  EXPECT_EQ(CheckSquishBase(location), "");
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 10000u);
  for (size_t i = 0; i < messages.size(); ++i) {
    ASSERT_EQ(messages[i].number, static_cast<int32_t>(i + 1));
    ASSERT_EQ(messages[i].text, "message " + std::to_string(i + 1) + "\r");
  }
  EXPECT_EQ(testing::ReadFile(location + ".sqi").size(), 10000u * kIndexEntrySize);
}

TEST_F(SquishPosterTest, EightPostersAtOnceNumberEveryMessageOnceAndKeepTheChainWhole) {
  constexpr int kNodes = 8;
  constexpr int kPerNode = 25;
  CreateBase();
  std::map<std::string, std::string> expected;  // text -> addressee
  for (int node = 0; node < kNodes; ++node) {
    const std::string nodeDir = dir / ("node" + std::to_string(node));
    fs::create_directory(nodeDir);
    for (int m = 0; m < kPerNode; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "M%02d.TXT", m);
      const std::string text =
          "Node " + std::to_string(node) + " message " + std::to_string(m) + "\r" +
          std::string(static_cast<size_t>(40 + node * 13 + m * 3), static_cast<char>('a' + node)) +
          "\r";
      testing::WriteFile(nodeDir + "/" + name,
                         "%TUser_" + std::to_string(node) + "\r\n" + FileOf(text));
      expected[text] = "User " + std::to_string(node);
    }
  }
  std::vector<std::unique_ptr<testing::Conversation>> posters;
  for (int node = 0; node < kNodes; ++node) {
    posters.push_back(std::make_unique<testing::Conversation>(
        Poster({dir / ("node" + std::to_string(node)) + "/*.TXT", areaWord, "-SConcurrent"})));
    ASSERT_TRUE(posters.back()->started());
  }
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(posters[node]->Wait(std::chrono::minutes(5)), 0)
        << "node " << node << ": " << posters[node]->output();
    EXPECT_TRUE(fs::is_empty(dir / ("node" + std::to_string(node)))) << "node " << node;
  }

  // Forward and backward through the chain, the index beside it, the counters.
  EXPECT_EQ(CheckSquishBase(location), "");
  auto messages = Messages();
  ASSERT_EQ(messages.size(), static_cast<size_t>(kNodes * kPerNode));
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].number, static_cast<int32_t>(i + 1));
    auto it = expected.find(messages[i].text);
    ASSERT_NE(it, expected.end()) << "message " << messages[i].number
                                  << " holds text nobody posted";
    EXPECT_EQ(messages[i].to, it->second);
    expected.erase(it);  // a second copy would not be found again
  }
  EXPECT_TRUE(expected.empty());
  const std::string sqd = testing::ReadFile(location + ".sqd");
  EXPECT_EQ(U32(sqd, kBhNumMsgs), 200u);
  EXPECT_EQ(U32(sqd, kBhHighMsg), 200u);
  EXPECT_EQ(U32(sqd, kBhNextUid), 201u);
  EXPECT_EQ(fs::file_size(location + ".sqi"), 200u * 12);
}

// A base of messages 1, 3 and 4 with the frame of 2 free and a maximum of 4: the
// first file reuses the free frame, the second goes at the end and purges message 1.
// The poster is stopped at each write in turn (killed, or the write fails); the next
// poster must find a base it can post into, with nothing half shown, no text in two
// messages, no number used twice and no message lost that the poster said it saved.
class SquishKillTest : public SquishPosterTest {
 protected:
  static std::string Old(int n) {
    return "old message " + std::to_string(n) + "\r" +
           std::string(300, static_cast<char>('0' + n)) + "\r";
  }

  void Prepare() {
    fs::remove_all(dir / "msg");
    fs::create_directory(dir / "msg");
    CreateBase(4);
    auto area = SquishArea::Make();
    area->SetLocation(location);
    ASSERT_EQ(area->Open(), 0);
    for (int n = 1; n <= 4; ++n) {
      area->BeginMessage();
      area->WriteText(Old(n));
      area->SetTo("All");
      ASSERT_EQ(area->Save(), 0);
    }
    area->FindFrom(2);
    ASSERT_EQ(area->GetNumber(), 2);
    area->Delete();
    ASSERT_EQ(area->LastErrorCode(), 0);
    area->Close();
    ASSERT_EQ(CheckSquishBase(location), "");
    testing::WriteFile(dir / "A1.TXT", FileOf(kFirst));
    testing::WriteFile(dir / "A2.TXT", FileOf(kSecond));
  }

  // What the next poster leaves after a run stopped at the fault; false once a run
  // ended on its own, as the fault came after its last such call.
  bool StopAndRecover(const testing::Fault& fault) {
    Prepare();
    testing::Fault onBase = fault;
    onBase.paths = {location + ".sqd", location + ".sqi"};
    const ProcessResult r = Run(testing::WithFault(onBase, Poster({"A?.TXT", areaWord})));
    const bool killed = r.signal == SIGKILL;
    const std::string what = fault.syscall + " #" + std::to_string(fault.nth) +
                             (fault.error.empty() ? " killed" : " failed") + "\n" + r.output;
    if (fault.error.empty() && !killed) return false;
    EXPECT_TRUE(killed || r.exitStatus == 0 || r.exitStatus == 2) << what;

    // The highest number any reader could have seen.
    const std::string sqd = testing::ReadFile(location + ".sqd");
    uint32_t seen = U32(sqd, kBhNextUid) - 1;
    const std::string sqi = testing::ReadFile(location + ".sqi");
    for (size_t at = 0; at + 12 <= sqi.size(); at += 12) seen = std::max(seen, U32(sqi, at + 4));

    testing::WriteFile(dir / "NEXT.TXT", FileOf(kNext));
    ProcessResult next = Run(Poster({"NEXT.TXT", areaWord}));
    EXPECT_EQ(next.exitStatus, 0) << what << next.output;
    EXPECT_EQ(CheckSquishBase(location), "") << what;
    auto messages = Messages();
    EXPECT_LE(messages.size(), 4u) << what;
    std::set<std::string> texts;
    std::set<int32_t> numbers;
    for (const SquishMessage& m : messages) {
      const bool known = m.text == kFirst || m.text == kSecond || m.text == kNext ||
                         m.text == Old(1) || m.text == Old(3) || m.text == Old(4);
      EXPECT_TRUE(known) << what << "message " << m.number << " holds " << m.text;
      EXPECT_TRUE(texts.insert(m.text).second) << what << "two messages hold " << m.text;
      EXPECT_TRUE(numbers.insert(m.number).second) << what;
    }
    if (!messages.empty()) {
      EXPECT_EQ(messages.back().text, kNext) << what;
      EXPECT_GT(static_cast<uint32_t>(messages.back().number), seen) << what;
    }
    // A posted file is erased only once its message is saved; a file the poster kept
    // is posted again later. Neither the first nor the second can be purged here.
    const std::pair<const char*, const char*> files[] = {{"A1.TXT", kFirst}, {"A2.TXT", kSecond}};
    for (const auto& [file, text] : files) {
      const bool kept = testing::Exists(dir / file);
      const bool saved = texts.count(text) != 0;
      EXPECT_TRUE(kept || saved) << what << file << " was lost";
      if (!killed) {
        EXPECT_NE(kept, saved) << what << file;
      }
    }
    // The newest four, in the order they were saved.
    std::vector<std::string> wanted = {Old(1), Old(3), Old(4)};
    for (const char* text : {kFirst, kSecond})
      if (texts.count(text) != 0) wanted.push_back(text);
    wanted.push_back(kNext);
    if (wanted.size() > 4) wanted.erase(wanted.begin(), wanted.end() - 4);
    std::vector<std::string> got;
    for (const SquishMessage& m : messages) got.push_back(m.text);
    EXPECT_EQ(got, wanted) << what;
    return true;
  }

  static constexpr const char* kFirst = "first, in the free frame\r";
  static constexpr const char* kSecond = "second, at the end\r";
  static constexpr const char* kNext = "posted after the stop\r";
};

// Killed at each write and each truncation of the base files in turn, then with each
// of those writes failing.
TEST_F(SquishKillTest, APosterStoppedAtAnyWriteLeavesABaseTheNextPostRepairs) {
  VELDC_NEED_TOOL("strace");
  int writes = 0;
  for (const char* call : {"write", "ftruncate"}) {
    int nth = 1;
    while (StopAndRecover({call, nth})) {
      if (HasFailure()) return;
      ASSERT_LT(++nth, 300) << "the poster never ended on its own";
    }
    if (writes == 0) writes = nth;
  }
  ASSERT_GT(writes, 5);
  for (int nth = 1; nth < writes; ++nth) {
    StopAndRecover({"write", nth, "ENOSPC"});
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace veldc::poster
