// vdcimprt killed, or refused by a full disk, at each write of a post into an
// Ezycom area: whatever it leaves, the next post repairs or never sees. No number is
// given twice, no two headers share text, no message shows only half its text, and
// the index and the count agree with the headers again.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>

#include "poster/bases/ezycom_snapshot.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::Fault;
using testing::ProcessResult;

uint16_t U16(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

class EzycomKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELDC_NEED_TOOL("strace");
    fs::create_directories(base + "/AREA1");
  }

  static std::string Text(int i) {
    return "Message " + std::to_string(i) + "\r" +
           std::string(static_cast<size_t>(40 + i), static_cast<char>('a' + i % 26)) + "\r";
  }

  // The nth write into one of the base's files.
  Fault At(int nth, const std::string& error = "") const {
    Fault f{"write", nth, error};
    for (const char* name :
         {"AREA1/msgh007.bbs", "AREA1/msgt007.bbs", "msgfast.bbs", "msgexprt.bbs", "msgcount.bbs"})
      f.paths.push_back(base + "/" + name);
    return f;
  }

  // Posts message i, under the fault when one is given.
  ProcessResult Post(int i, const Fault* fault = nullptr) {
    std::string file = "%TUser_" + std::to_string(i) + "\r\n";
    for (char c : Text(i)) file += c == '\r' ? std::string("\r\n") : std::string(1, c);
    const std::string path = dir / "M.TXT";
    testing::WriteFile(path, file);
    std::vector<std::string> argv = {testing::BinPath("vdcimprt"), path, "-AE0007" + base + "/",
                                     "-SKill"};
    if (fault != nullptr) argv = testing::WithFault(*fault, argv);
    ProcessResult r = testing::RunProcess(argv, "");
    fs::remove(path);
    return r;
  }

  // The area holds exactly the messages `posted`, each once and whole, plus any of
  // `maybe`; unless `messagesOnly`, its index and count agree with its headers.
  void ExpectSound(const std::set<int>& posted, const std::set<int>& maybe,
                   bool messagesOnly = false) {
    std::vector<EzycomMessage> messages;
    ASSERT_TRUE(ReadEzycomArea("0007" + base + "/", &messages));
    EXPECT_EQ(fs::file_size(base + "/AREA1/msgh007.bbs") % 186, 0u);
    const auto textSize = fs::file_size(base + "/AREA1/msgt007.bbs");
    std::set<int> seen;
    std::map<uint32_t, uint32_t> ranges;  // offset -> end
    for (size_t n = 0; n < messages.size(); ++n) {
      const EzycomMessage& m = messages[n];
      EXPECT_EQ(m.number, static_cast<int32_t>(n + 1));
      const int i = std::atoi(m.to.c_str() + 5);  // "User i"
      EXPECT_EQ(m.text, Text(i)) << "message " << m.number;
      EXPECT_TRUE(posted.count(i) || maybe.count(i)) << "message " << m.number;
      EXPECT_TRUE(seen.insert(i).second) << "posted twice: " << i;
      EXPECT_LE(m.textOffset + m.textLength, textSize);
      ranges[m.textOffset] = m.textOffset + m.textLength;
    }
    for (int i : posted) EXPECT_TRUE(seen.count(i)) << "lost: " << i;
    uint32_t end = 0;
    for (const auto& [offset, rangeEnd] : ranges) {
      EXPECT_GE(offset, end) << "texts overlap";
      end = rangeEnd;
    }
    if (messagesOnly) return;
    EXPECT_EQ(U16(testing::ReadFile(base + "/msgcount.bbs"), 12), messages.size());
    const std::string fast = testing::ReadFile(base + "/msgfast.bbs");
    std::multiset<uint16_t> indexed;
    for (size_t r = 0; r + 8 <= fast.size(); r += 8) {
      EXPECT_EQ(U16(fast, r + 4), 7);
      indexed.insert(U16(fast, r + 6));
    }
    std::multiset<uint16_t> numbers;
    for (size_t n = 1; n <= messages.size(); ++n) numbers.insert(static_cast<uint16_t>(n));
    EXPECT_EQ(indexed, numbers);
  }

  testing::TempDir dir;
  const std::string base = dir / "ezy";
};

TEST_F(EzycomKillTest, AKillAtAnyWriteIsRepairedByTheNextPost) {
  std::set<int> posted, maybe;
  int i = 0;
  int kills = 0;
  bool ranThrough = false;
  for (int nth = 1; nth <= 100 && !ranThrough; ++nth) {
    SCOPED_TRACE("killed at write " + std::to_string(nth));
    const int victim = ++i;
    const Fault kill = At(nth);
    ProcessResult r = Post(victim, &kill);
    ranThrough = r.signal != SIGKILL;
    if (ranThrough) {
      EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
      posted.insert(victim);
    } else {
      ++kills;
      maybe.insert(victim);
    }
    const int next = ++i;
    ASSERT_EQ(Post(next).exitStatus, 0);
    posted.insert(next);
    ExpectSound(posted, maybe);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ranThrough) << "the poster was still being killed after 100 writes";
  EXPECT_GE(kills, 4);  // the text, the header, the index record and the count
}

// A write refused with a full disk: the poster says whether the message was saved,
// and it is there exactly when it says so.
TEST_F(EzycomKillTest, AFullDiskAtAnyWriteLeavesTheMessageWholeOrAbsent) {
  std::set<int> posted;
  int i = 0;
  for (int nth = 1; nth <= 6; ++nth) {  // a post makes four or five writes
    SCOPED_TRACE("disk full at write " + std::to_string(nth));
    const int victim = ++i;
    const Fault full = At(nth, "ENOSPC");
    ProcessResult r = Post(victim, &full);
    ASSERT_TRUE(r.exitStatus == 0 || r.exitStatus == 2) << r.exitStatus << r.errors;
    if (r.exitStatus == 0) posted.insert(victim);
    // What the failed write kept out of the index and the count waits for the next post.
    ExpectSound(posted, {}, true);
    const int next = ++i;
    ASSERT_EQ(Post(next).exitStatus, 0);
    posted.insert(next);
    ExpectSound(posted, {});
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace veldc::poster
