// What a writer killed in the middle of a save leaves, and how the next one repairs it.

#include <map>

#include "hudson_fixture.h"
#include "poster/bases/hudson_snapshot.h"

namespace veldc::poster {
namespace {

using HudsonRepairTest = HudsonFixture;

// Adds echomail.bbs to the five files of the base, because the saves here are echo mail and leave
// an export entry.
const char* const kFiles[] = {"msginfo.bbs", "msgidx.bbs", "msgtoidx.bbs",
                              "msghdr.bbs",  "msgtxt.bbs", "echomail.bbs"};

// How much of each file's share of the second save went out before the kill; -1 all.
struct Kill {
  const char* where;
  // Bytes by file name. A file not named got nothing, and msginfo.bbs is never named: the kills
  // come before the counters are written, so the dead save is not counted.
  std::map<std::string, int> written;
};

// Real saves supply the bytes: the files are copied before and after a second post, and each kill
// is put together from the first copy and part of what the second one added.
TEST_F(HudsonRepairTest, TheNextWriterCutsWhatAKilledSaveLeftAndNumbersOnFromTheCounters) {
  std::map<std::string, std::string> before, after;
  {
    auto area = Opened(1);
    area->SetMailType(MailType::kEcho);
    ASSERT_EQ(Post(*area, "Alice", {"first message"}), 0);
    for (const char* f : kFiles) before[f] = Bytes(f);
    ASSERT_EQ(Post(*area, "Bob", {std::string(300, 'b')}), 0);  // two blocks
    for (const char* f : kFiles) after[f] = Bytes(f);
  }
  // Each row goes one step further in the order text, header, addressee, index, export entry, with
  // two rows stopping inside a file: 100 of the 512 text bytes and 50 of the 187 header bytes.
  const Kill kills[] = {
      {"in the text", {{"msgtxt.bbs", 100}}},
      {"after the text", {{"msgtxt.bbs", -1}}},
      {"in the header", {{"msgtxt.bbs", -1}, {"msghdr.bbs", 50}}},
      {"after the header", {{"msgtxt.bbs", -1}, {"msghdr.bbs", -1}}},
      {"after the addressee", {{"msgtxt.bbs", -1}, {"msghdr.bbs", -1}, {"msgtoidx.bbs", -1}}},
      {"after the index",
       {{"msgtxt.bbs", -1}, {"msghdr.bbs", -1}, {"msgtoidx.bbs", -1}, {"msgidx.bbs", -1}}},
      {"after the export entry",
       {{"msgtxt.bbs", -1},
        {"msghdr.bbs", -1},
        {"msgtoidx.bbs", -1},
        {"msgidx.bbs", -1},
        {"echomail.bbs", -1}}},
  };
  auto leave = [&](const Kill& k) {
    for (const char* f : kFiles) {
      std::string bytes = before[f];
      auto it = k.written.find(f);
      if (it != k.written.end()) {
        // Works only for files that a save appends to, since everything past the old size is taken
        // as the new share.
        std::string added = after[f].substr(bytes.size());
        bytes += it->second < 0 ? added : added.substr(0, static_cast<size_t>(it->second));
      }
      testing::WriteFile(dir / f, bytes);
    }
  };
  for (const Kill& k : kills) {
    // The remains can be there when the writer opens the base, or appear while it already has the
    // base open. Both must end the same way.
    for (bool atOpen : {true, false}) {
      SCOPED_TRACE(std::string(k.where) + (atOpen ? ", repaired at Open" : ", repaired at Save"));
      auto area = Area(1);
      if (atOpen) {
        leave(k);
        ASSERT_EQ(area->Open(), 0);
        // Open alone must bring back every byte, before anything is posted.
        for (const char* f : kFiles) EXPECT_EQ(Bytes(f), before[f]) << f;
      } else {
        for (const char* f : kFiles) testing::WriteFile(dir / f, before[f]);
        ASSERT_EQ(area->Open(), 0);
        leave(k);
      }
      area->SetMailType(MailType::kEcho);
      ASSERT_EQ(Post(*area, "Carol", {"third"}), 0) << k.where;
      EXPECT_EQ(area->GetNumber(), 2) << k.where;  // the killed save's number was never counted
      EXPECT_EQ(area->CheckBase(), HudsonBaseState::kComplete) << k.where;
      area->Close();
      std::vector<HudsonMessage> messages;
      ASSERT_TRUE(ReadHudsonBoard(Location(1), &messages)) << k.where;
      ASSERT_EQ(messages.size(), 2u) << k.where;
      EXPECT_EQ(messages[0].text, "first message\r") << k.where;
      EXPECT_EQ(messages[1].to, "Carol") << k.where;
      EXPECT_EQ(messages[1].text, "third\r") << k.where;
      // One block each for the first and the third message; the two blocks of the dead save are
      // gone and their place is used again.
      EXPECT_EQ(Bytes("msgtxt.bbs").size(), 2 * 256u) << k.where;
      // Two 16-bit entries, 0 and 1: the positions of the two headers, counted from 0.
      EXPECT_EQ(Bytes("echomail.bbs"), std::string("\x00\x00\x01\x00", 4)) << k.where;
    }
  }
}

TEST_F(HudsonRepairTest, ACountedMessageWhoseTextWasCutKeepsItsNumberAndNoTextIsShared) {
  {
    auto area = Opened(2);
    ASSERT_EQ(Post(*area, "Alice", {"first"}), 0);
    ASSERT_EQ(Post(*area, "Bob", {std::string(300, 'b')}), 0);  // blocks 1 and 2
  }
  // A damaged tail: most of the last block of the text file is gone.
  testing::WriteFile(dir / "msgtxt.bbs", Bytes("msgtxt.bbs").substr(0, 2 * 256 + 10));
  auto area = Opened(2);
  ASSERT_NE(area, nullptr);
  // The counters include message 2, so its header is kept, unlike that of a killed save.
  EXPECT_EQ(Bytes("msghdr.bbs").size(), 2 * 187u);
  EXPECT_EQ(Bytes("msgtxt.bbs").size(), 2 * 256u + 10);  // what is left of it is kept
  ASSERT_EQ(Post(*area, "Carol", {"third"}), 0);
  EXPECT_EQ(area->GetNumber(), 3);
  const std::string hdr = Bytes("msghdr.bbs");
  // The file has only two whole blocks, but message 2 still names block 2, so the new text must
  // start at 3 or the two would share it.
  EXPECT_EQ(U16(hdr, 2 * 187 + 8), 3);  // after the blocks message 2 names
  area->Close();
  std::vector<HudsonMessage> messages;
  ASSERT_TRUE(ReadHudsonBoard(Location(2), &messages));
  ASSERT_EQ(messages.size(), 3u);
  // 255 letters from the full block and 9 from the cut one.
  EXPECT_EQ(messages[1].text.substr(0, 264), std::string(264, 'b'));  // what is left of it
  EXPECT_EQ(messages[2].text, "third\r");
}

}  // namespace
}  // namespace veldc::poster
