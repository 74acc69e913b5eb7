// vdcimprt on message bases with damage inside what they committed: what can be put
// right from the headers is, and the message posted; what cannot is refused with exit
// 2, a line naming the file and what is wrong, the text file kept and the base as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "poster/bases/ezycom_snapshot.h"
#include "poster/bases/hudson_snapshot.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

// Each test gets its own temporary directory and runs the real vdcimprt as a separate process, so
// a test sees only the exit status, the output and the bytes left on disk.
class DamagedBaseTest : public ::testing::Test {
 protected:
  // Writes NOTE.TXT afresh on each call, so text kept by a refused post never carries over into
  // the next one.
  ProcessResult Post(const std::string& area, const std::string& text) {
    testing::WriteFile(dir / "NOTE.TXT", "%TSysop\r\n" + text + "\r\n");
    testing::ProcessOptions options;
    options.workingDirectory = dir.str();
    return testing::RunProcess(
        {testing::BinPath("vdcimprt"), dir / "NOTE.TXT", "-A" + area, "-SNote", "-E"}, "", options);
  }
  // Keyed by path with whole contents as values, so comparing two results shows a file changed,
  // added or removed.
  std::map<std::string, std::string> Files(const std::string& base) const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(base))
      if (e.is_regular_file()) files[e.path().string()] = testing::ReadFile(e.path());
    return files;
  }
  static void Change(const std::string& path, const std::function<void(std::string&)>& f) {
    std::string bytes = testing::ReadFile(path);
    f(bytes);
    testing::WriteFile(path, bytes);
  }

  testing::TempDir dir;
};

TEST_F(DamagedBaseTest, AHudsonIndexOneRecordShortIsRebuiltAndNoMessageIsLost) {
  const std::string base = dir / "msg";
  fs::create_directory(base);
  const std::string area = "H001" + base + "/";
  for (const char* text : {"first", "second"}) ASSERT_EQ(Post(area, text).exitStatus, 0);
  // Three bytes are one index record: two headers now face an index of one.
  Change(base + "/msgidx.bbs", [](std::string& b) { b.resize(b.size() - 3); });
  Change(base + "/msginfo.bbs", [](std::string& b) { b[4] = 8; });  // and the total high
  ProcessResult r = Post(area, "third");
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_EQ(r.output, "\n\n");
  std::vector<HudsonMessage> messages;
  ASSERT_TRUE(ReadHudsonBoard(area.substr(1), &messages));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, "first\r");
  EXPECT_EQ(messages[1].text, "second\r");
  EXPECT_EQ(messages[2].text, "third\r");
  // Number 3 shows that numbering follows the headers; going by the short index would have given 2
  // a second time.
  EXPECT_EQ(messages[2].number, 3);
  // Counted again from the headers: adding one to the damaged total would give 9.
  EXPECT_EQ(testing::ReadFile(base + "/msginfo.bbs")[4], 3);
}

TEST_F(DamagedBaseTest, DamageThatCannotBePutRightIsRefusedNamingTheFile) {
  struct Case {
    const char* what;
    char letter;
    std::function<void(const std::string&)> damage;
    const char* line;
  } cases[] = {
      {"a Hudson header naming blocks past any text file", 'H',
       [](const std::string& base) {
         Change(base + "/msghdr.bbs", [](std::string& b) {
           // Headers are 187 bytes, so this is the second one. The high bytes of its start block
           // and block count make them at least 65280 and 256, and their sum of 65536 is past what
           // a 16-bit block number can reach.
           b[187 + 9] = '\xFF';
           b[187 + 11] = '\x01';
         });
       },
       "   msghdr.bbs holds a header naming text past the end msgtxt.bbs can reach: run your "
       "message base's repair tool; nothing was changed (5002)\n"},
      {"an Ezycom text file cut into its first message", 'E',
       [](const std::string& base) {
         // Three bytes cannot hold even "first", so both headers now point past the end.
         Change(base + "/AREA1/msgt007.bbs", [](std::string& b) { b.resize(3); });
       },
       "   the area's header file (msghNNN.bbs) holds a message whose text lies past the end of "
       "its text file (msgtNNN.bbs): run your message base's repair tool; nothing was changed "
       "(5004)\n"},
      {"an Ezycom header cut short that the count counts", 'E',
       [](const std::string& base) {
         // Two headers of 186 bytes make 372; cutting to 362 leaves 176 bytes of the second, which
         // the count still includes.
         Change(base + "/AREA1/msgh007.bbs", [](std::string& b) { b.resize(b.size() - 10); });
       },
       "   the area's header file (msghNNN.bbs) ends in a cut header of a message msgcount.bbs "
       "counts: run your message base's repair tool; nothing was changed (5005)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The description doubles as a directory name, giving each case a fresh base.
    const std::string base = dir / c.what;
    fs::create_directories(base + "/AREA1");
    const std::string area =
        std::string(1, c.letter) + (c.letter == 'H' ? "001" : "0007") + base + "/";
    for (const char* text : {"first", "second"}) ASSERT_EQ(Post(area, text).exitStatus, 0);
    c.damage(base);
    // Taken after the damage, so the refused post must leave even the damaged bytes alone.
    const auto before = Files(base);
    ProcessResult r = Post(area, "third");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    EXPECT_TRUE(testing::Exists(dir / "NOTE.TXT"));
    EXPECT_EQ(Files(base), before);
  }
}

}  // namespace
}  // namespace veldc::poster
