// Sixteen nodes at once on one door directory for a while: doors redeeming from one
// pool of IDs and buying, posters writing into one base of each kind, the importer
// bringing new lists, and every kind of process killed now and then at random.
// Afterwards every ID marked used is credited once, the accounts add up, every base is
// whole, every killed poster's text is posted or still there, and nothing stray is left.
// VELDC_SOAK_SECONDS sets how long the load runs (15 by default).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "base_kinds.h"
#include "platform/path.h"
#include "poster/bases/fido_format.h"
#include "shared/ledger_file.h"
#include "shared/stock_record.h"
#include "stress_support.h"
#include "together.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::kPatience;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

constexpr int kNodes = 16;
constexpr int kPoolSize = 1000;         // IDs of each value
constexpr int kFirstStocked = 400;      // of each value in the stock files at the start
constexpr int kChunk = 50;              // new IDs of each value per imported list
constexpr int kOptionCost = 15;         // the one option there is to buy
constexpr int kSurcharge = 2;           // kept from each refund
constexpr int kKillOneIn = 6;           // about one process in this many is killed
constexpr int kMessagesAtMost = 15000;  // in one Hudson base (two text blocks each), in any soak

int32_t Pool10(int i) {
  return 1000000 + i;
}
int32_t Pool25(int i) {
  return 2500000 + i;
}

int SoakSeconds() {
  const char* text = std::getenv("VELDC_SOAK_SECONDS");
  int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 15;
}

// What one worker did, written to a file of its own and added up at the end.
struct Figures {
  int runs = 0, kills = 0, failures = 0, purchases = 0, refunds = 0;
  // Messages by their tag; a killed poster's text file was kept or erased.
  std::vector<std::string> saved, killed, kept, refused;

  void Write(const std::string& path) const {
    std::ofstream out(path);
    out << runs << " " << kills << " " << failures << " " << purchases << " " << refunds << "\n";
    for (const auto& [mark, list] :
         {std::pair{'S', &saved}, {'K', &killed}, {'T', &kept}, {'R', &refused}})
      for (const std::string& tag : *list) out << mark << " " << tag << "\n";
  }
  void Add(const std::string& path) {
    std::ifstream in(path);
    Figures f;
    in >> f.runs >> f.kills >> f.failures >> f.purchases >> f.refunds;
    runs += f.runs;
    kills += f.kills;
    failures += f.failures;
    purchases += f.purchases;
    refunds += f.refunds;
    for (std::string mark, tag; in >> mark >> tag;)
      (mark == "S" ? saved : mark == "K" ? killed : mark == "T" ? kept : refused).push_back(tag);
  }
};

// Kills the program at a random moment soon after, or lets it be.
bool KillNow(std::mt19937& rng, Conversation& c, int withinMicroseconds) {
  if (rng() % kKillOneIn != 0) return false;
  std::this_thread::sleep_for(std::chrono::microseconds(rng() % withinMicroseconds));
  kill(c.pid(), SIGKILL);
  c.Wait(kPatience);
  return true;
}

std::string MessageText(const std::string& tag) {
  std::string text = tag + "\r";
  for (int line = 0; line < 3; ++line)
    text += std::string(100 + line * 40, static_cast<char>('a' + line)) + " " + tag + "\r";
  return text;
}

class SoakTest : public testing::VeldchitTest {
 protected:
  void SetUp() override {
    testing::VeldchitTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* program : {"vdcimprt", "vdcutil"})
      ASSERT_TRUE(veldc::testing::Exists(BinPath(program))) << program << " is not built";
    testing::WriteOptions(Door("ACCESS.DAT"), {testing::Option("A better level", kOptionCost)});
    // Callers leaving with money may ask for it by cheque; with no poster on PATH the
    // requests collect in the refund request file.
    setup.AllowRefund = 1;
    setup.RefundSurcharge = kSurcharge;
    setup.RefundFilePath = "C:\\REFUND.TXT";
    WriteSetup();
    std::vector<std::string> ten, twentyFive;
    for (int i = 0; i < kFirstStocked; ++i) {
      ten.push_back(std::to_string(Pool10(i)));
      twentyFive.push_back(std::to_string(Pool25(i)));
    }
    WriteFile(Door("ACTIVE10.DAT"), testing::StockLines(ten));
    WriteFile(Door("ACTIVE25.DAT"), testing::StockLines(twentyFive));
    for (int n = 1; n <= kNodes; ++n) {
      testing::Caller caller;
      caller.first = "Caller";
      caller.last = std::string(1, static_cast<char>('A' + n - 1)) + "node";
      Call(n, caller);
      fs::create_directories(dir / ("post" + std::to_string(n)));
    }
    for (const stress::BaseKind& kind : stress::AllBaseKinds())
      ASSERT_TRUE(kind.Create(BaseDir(kind))) << kind.name;
  }

  // Each node's poster writes into one base kind; the nodes take the kinds in turn.
  static const stress::BaseKind& KindOfNode(int node) {
    const auto& kinds = stress::AllBaseKinds();
    return kinds[static_cast<size_t>(node - 1) % kinds.size()];
  }
  std::string BaseDir(const stress::BaseKind& kind) const {
    return dir / ("msg/" + std::string(kind.name));
  }

  // One caller after another on the node: some IDs of the pool (shared with the other
  // nodes, some not imported yet), now and then a purchase, then leaving.
  Figures CallsOnNode(int node, Clock::time_point end) {
    Figures f;
    std::mt19937 rng(static_cast<unsigned>(node * 7919));
    // A call that went wrong is counted, and what the caller saw last is kept.
    auto failed = [&](Conversation& c, const char* where) {
      ++f.failures;
      const std::string& out = c.output();
      std::ofstream(dir / "notes.txt", std::ios::app)
          << "node " << node << " " << where << ": ..."
          << out.substr(out.size() > 300 ? out.size() - 300 : 0) << "\n";
    };
    while (Clock::now() < end) {
      ++f.runs;
      Conversation c(Args(node), Options());
      if (!c.WaitFor("Please Select", kPatience)) {
        failed(c, "start");
        continue;
      }
      c.Send("E");
      const int count = 1 + static_cast<int>(rng() % 10);
      bool gone = false;
      for (int k = 0; k < count && !gone; ++k) {
        const int i = static_cast<int>(rng() % kPoolSize);
        gone = !c.WaitFor("CHIT ID #", kPatience);
        c.Send(std::to_string(rng() % 2 == 0 ? Pool10(i) : Pool25(i)) + "\r");
      }
      if (count < 10 && !gone) {
        gone = !c.WaitFor("CHIT ID #", kPatience);
        c.Send("\r");
      }
      // Killed while the IDs are checked, marked and credited.
      if (!gone && KillNow(rng, c, 3000)) {
        ++f.kills;
        continue;
      }
      if (gone || !c.WaitFor("to continue.", kPatience)) {
        failed(c, "IDs");
        continue;
      }
      c.Send("\r");
      if (rng() % 3 == 0) {
        if (!c.WaitFor("Please Select", kPatience)) {
          failed(c, "menu");
          continue;
        }
        c.Send("P");
        // The options, or the word that the balance buys nothing.
        const size_t before = c.output().size();
        bool listed = false, tooLittle = false;
        for (auto until = Clock::now() + kPatience;
             !listed && !tooLittle && Clock::now() < until;) {
          listed = c.WaitFor("Select > ", std::chrono::milliseconds(100));
          tooLittle = c.output().find("NOT ENOUGH CREDIT", before) != std::string::npos;
        }
        if (!listed && !tooLittle) {
          failed(c, "options");
          continue;
        }
        if (listed) {
          c.Send("A");
          ++f.purchases;
        }
        if (KillNow(rng, c, 2000)) {
          ++f.kills;
          continue;
        }
        if (!c.WaitFor("to continue.", kPatience)) {
          failed(c, "purchase");
          continue;
        }
        c.Send("\r");
      }
      if (!c.WaitFor("Please Select", kPatience)) {
        failed(c, "back to the menu");
        continue;
      }
      c.Send("Q");
      // Some callers leaving with money ask for a cheque, and some of those are killed
      // on the way; the door ends at once when there is no offer.
      if (c.WaitFor("Your choice? > ", kPatience)) {
        if (rng() % 2 == 0) {
          c.Send("A");
        } else {
          c.Send("B");
          ++f.refunds;
          for (const char* answer : {"Caller\r", "1 Dock Road\r", "\r", "Harbourtown\r"})
            c.Send(answer);
          if (KillNow(rng, c, 2000)) {
            ++f.kills;
            continue;
          }
        }
      }
      if (c.Wait(kPatience) != 0) failed(c, "exit status");
    }
    return f;
  }

  // Messages one after another from the node into its base, each its own text, paced
  // so that a Hudson base (at most 65535 messages and 65280 text blocks) does not fill
  // however long the soak runs. The poster erases a text file it posted.
  Figures PostsFromNode(int node, Clock::time_point end) {
    Figures f;
    const auto pause = std::chrono::milliseconds(SoakSeconds() * 1000 * kNodes / kMessagesAtMost);
    std::mt19937 rng(static_cast<unsigned>(node * 104729));
    const std::string file = dir / ("post" + std::to_string(node) + "/MSG.TXT");
    for (int m = 0; Clock::now() < end; ++m) {
      ++f.runs;
      const std::string tag = "n" + std::to_string(node) + "m" + std::to_string(m);
      std::string bytes = "%TCaller_" + std::to_string(node) + "\r\n";
      for (char ch : MessageText(tag))
        bytes += ch == '\r' ? std::string("\r\n") : std::string(1, ch);
      WriteFile(file, bytes);
      Conversation c({BinPath("vdcimprt"), file,
                      KindOfNode(node).AreaWord(BaseDir(KindOfNode(node))), "-SSoak", "-E"});
      if (KillNow(rng, c, 20000)) {
        ++f.kills;
        f.killed.push_back(tag);
        if (Exists(file)) f.kept.push_back(tag);
      } else if (c.Wait(kPatience) == 0) {
        f.saved.push_back(tag);
        if (Exists(file)) {
          ++f.failures;
          std::ofstream(dir / "notes.txt", std::ios::app)
              << "poster " << node << ": " << tag << " posted, its file not erased\n";
        }
      } else {
        f.refused.push_back(tag);
        const std::string& out = c.output();
        std::ofstream(dir / "notes.txt", std::ios::app)
            << "poster " << node << ": " << tag << " refused: ..."
            << out.substr(out.size() > 300 ? out.size() - 300 : 0) << "\n";
      }
      fs::remove(file);
      std::this_thread::sleep_for(pause);
    }
    return f;
  }

  // The rest of the pool, a list of each value at a time, with a few IDs from before.
  Figures Imports(Clock::time_point end) {
    Figures f;
    std::mt19937 rng(4242);
    ProcessOptions options;
    options.setEnv = {{"VELDC", Door("")}, {"LC_ALL", "C"}};
    const auto spacing = (end - Clock::now()) / ((kPoolSize - kFirstStocked) / kChunk + 1);
    int next = kFirstStocked;
    // Every list is imported, the last ones after the end if need be.
    while (next < kPoolSize || Exists(Door("CHIT10.TXT")) || Exists(Door("CHIT25.TXT"))) {
      if (!Exists(Door("CHIT10.TXT")) && !Exists(Door("CHIT25.TXT"))) {
        if (Clock::now() < end) std::this_thread::sleep_for(spacing);
        std::string ten, twentyFive;
        for (int i = next; i < next + kChunk; ++i) {
          ten += std::to_string(Pool10(i)) + "\r\n";
          twentyFive += std::to_string(Pool25(i)) + "\r\n";
        }
        // Known again: skipped.
        ten += std::to_string(Pool10(next - 1)) + "\r\n";
        twentyFive += std::to_string(Pool25(static_cast<int>(rng() % next))) + "\r\n";
        WriteFile(Door("CHIT10.TXT"), ten);
        WriteFile(Door("CHIT25.TXT"), twentyFive);
        next += kChunk;
      }
      ++f.runs;
      Conversation c({BinPath("vdcutil")}, options);
      if (KillNow(rng, c, 5000))
        ++f.kills;
      else if (c.Wait(kPatience) != 0)
        ++f.failures;
    }
    return f;
  }

  // What each stock record held before it was spent: the first IDs, then each list's.
  static std::vector<int32_t> StockedInOrder(int32_t (*pool)(int)) {
    std::vector<int32_t> ids;
    for (int i = 0; i < kPoolSize; ++i) ids.push_back(pool(i));
    return ids;
  }
};

TEST_F(SoakTest, SixteenNodesWithRandomKillsLoseNothing) {
  const int seconds = SoakSeconds();
  const auto started = Clock::now();
  const auto end = started + std::chrono::seconds(seconds);
  const int workers = 2 * kNodes + 1;
  std::vector<int> statuses = testing::RunTogether(dir.str(), workers, [&](int who) {
    Figures f = who < kNodes       ? CallsOnNode(who + 1, end)
                : who < 2 * kNodes ? PostsFromNode(who - kNodes + 1, end)
                                   : Imports(end);
    f.Write(dir / ("figures." + std::to_string(who)));
    return 0;
  });
  ASSERT_EQ(statuses, std::vector<int>(static_cast<size_t>(workers), 0));
  Figures doors, posters, importer;
  for (int who = 0; who < workers; ++who)
    (who < kNodes       ? doors
     : who < 2 * kNodes ? posters
                        : importer)
        .Add(dir / ("figures." + std::to_string(who)));

  // The next programs to start settle what the killed ones left.
  {
    Conversation c(Args(1), Options());
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("Q");
    if (c.WaitFor("Your choice? > ", kPatience)) c.Send("A");  // the money stays
    ASSERT_EQ(c.Wait(kPatience), 0) << c.output();
  }
  // What killed posters left: a later save erases each such file once it is old
  // enough, so however long the load ran none older than that (and a minute, in which
  // the posters saved into every base many times) is still there. The rest is made old
  // enough for the last save to erase it.
  size_t leftovers = 0;
  for (const stress::BaseKind& kind : stress::AllBaseKinds()) {
    EXPECT_EQ(kind.Leftovers(BaseDir(kind), poster::fido::kDeadComposerSeconds + 60),
              std::vector<std::string>{})
        << kind.name;
    leftovers += kind.Leftovers(BaseDir(kind)).size();
    kind.AgeLeftovers(BaseDir(kind), poster::fido::kDeadComposerSeconds + 60);
  }
  for (const stress::BaseKind& kind : stress::AllBaseKinds()) {
    const std::string area = kind.AreaWord(BaseDir(kind));
    ASSERT_EQ(veldc::testing::RunProcess({BinPath("vdcimprt"), area}, "").exitStatus, 0)
        << kind.name << ": the poster with nothing to post";
    const std::string file = dir / "post1/LAST.TXT";
    WriteFile(file, "%TSysop\r\nThe last one\r\n");
    auto last = veldc::testing::RunProcess({BinPath("vdcimprt"), file, area, "-SLast"}, "");
    ASSERT_EQ(last.exitStatus, 0) << kind.name << ": " << last.output;
    fs::remove(file);
  }

  // Every stock record is its ID or spent, and every spent one is in USED.ID.
  const std::vector<std::string> usedLines = stress::ReadUsedIds(Door("USED.ID"));
  const std::set<std::string> used(usedLines.begin(), usedLines.end());
  int64_t spentValue = 0;
  int spent = 0;
  std::map<std::string, int> spentIds;
  for (const auto& [file, pool, value] :
       {std::tuple{"ACTIVE10.DAT", &Pool10, 10}, std::tuple{"ACTIVE25.DAT", &Pool25, 25}}) {
    std::vector<std::string> records;
    ASSERT_TRUE(stress::ReadStock(Door(file), &records));
    const std::vector<int32_t> ids = StockedInOrder(pool);
    ASSERT_EQ(records.size(), ids.size()) << file << ": every list imported once";
    for (size_t i = 0; i < records.size(); ++i) {
      const std::string id = std::to_string(ids[i]);
      if (records[i] == id) continue;
      ASSERT_EQ(records[i], shared::kUsedMark) << file << " record " << i;
      EXPECT_EQ(used.count(id), 1u) << id << " is spent but not in USED.ID";
      spentValue += value;
      ++spent;
      spentIds[id] = value;
    }
  }
  // The ledger names every spent ID once, with its value, and no other: a door killed
  // between its rewrite and its append left a journal, from which another door added it.
  {
    shared::LedgerContents ledger;
    std::string error;
    ASSERT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
        << error;
    std::map<std::string, int> redeemed;
    for (const shared::NumberedLedgerEntry& n : ledger.entries) {
      if (n.entry.kind != shared::LedgerKind::kRedeem) continue;
      EXPECT_EQ(redeemed.count(n.entry.reference), 0u) << n.entry.reference << " twice";
      redeemed[n.entry.reference] = n.entry.amount;
    }
    EXPECT_EQ(redeemed, spentIds);
    for (const shared::LedgerProblem& p : ledger.problems)
      ADD_FAILURE() << "ledger entry " << p.entryNumber << ": " << p.what;
  }
  // Every refund the ledger took has its request in the refund request file, and every
  // request there was taken.
  std::map<std::string, int64_t> refunded;
  int64_t refundEntries = 0, refundedTotal = 0;
  {
    shared::LedgerContents ledger;
    std::string error;
    ASSERT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
        << error;
    for (const shared::NumberedLedgerEntry& n : ledger.entries) {
      if (n.entry.kind != shared::LedgerKind::kRefundRequest) continue;
      refunded[n.entry.callerName] -= n.entry.amount;
      refundedTotal -= n.entry.amount;
      if (n.entry.amount < 0) ++refundEntries;
    }
    const std::string requests = Exists(Door("REFUND.TXT")) ? ReadFile(Door("REFUND.TXT")) : "";
    auto count = [&requests](const std::string& piece) {
      int64_t n = 0;
      for (size_t at = requests.find(piece); at != std::string::npos;
           at = requests.find(piece, at + piece.size()))
        ++n;
      return n;
    };
    EXPECT_EQ(count("request to have his/her remind amount refund"), refundEntries);
    EXPECT_EQ(count("  Amount: $"), refundEntries);
  }
  // Each spent ID credited exactly once: the accounts' totals are the spent value, and
  // what is not in a balance went on purchases and refunds.
  int64_t totals = 0, balances = 0;
  for (const shared::AccountRecord& a : testing::ReadAccounts(Door("VELDCHIT.USR"))) {
    totals += a.total;
    balances += a.balance;
    EXPECT_GE(a.balance, 0) << a.name;
    EXPECT_EQ((a.total - a.balance - refunded[a.name]) % kOptionCost, 0) << a.name;
  }
  EXPECT_EQ(totals, spentValue);
  const int64_t bought = (totals - balances - refundedTotal) / kOptionCost;
  EXPECT_LE(bought, doors.purchases);
  EXPECT_LE(refundEntries, doors.refunds);
  // And the report agrees.
  {
    ProcessOptions options;
    options.setEnv = {{"VELDC", Door("")}, {"LC_ALL", "C"}};
    auto books = veldc::testing::RunProcess({BinPath("vdcutil"), "-report"}, "", options);
    EXPECT_EQ(books.exitStatus, 0)
        << books.output.substr(books.output.size() > 3000 ? books.output.size() - 3000 : 0);
  }

  // Every base is whole: every saved message there once, a killed one at most once
  // (and its text file still there if it is not), a refused one never, each with its
  // own text, and the last one after them.
  std::map<std::string, int> found;
  std::map<std::string, std::string> baseOf;  // tag -> the base it was found in
  std::string inBases;
  size_t stored = 0;
  for (const stress::BaseKind& kind : stress::AllBaseKinds()) {
    std::vector<stress::StoredMessage> messages;
    ASSERT_TRUE(kind.IsWhole(BaseDir(kind), &messages)) << kind.name;
    ASSERT_FALSE(messages.empty()) << kind.name;
    EXPECT_EQ(messages.back().text, "The last one\r") << kind.name;
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
      const stress::StoredMessage& m = messages[i];
      const std::string tag = m.text.substr(0, m.text.find('\r'));
      EXPECT_EQ(m.text, MessageText(tag)) << kind.name << " message " << m.number;
      ++found[tag];
      baseOf[tag] = kind.name;
    }
    stored += messages.size() - 1;
    inBases += " " + std::to_string(messages.size()) + " " + kind.name;
    // Nothing stray, not even what killed posters left.
    EXPECT_EQ(kind.StrayFiles(BaseDir(kind)), std::vector<std::string>{}) << kind.name;
  }
  EXPECT_EQ(found.size(), stored) << "a message stored twice, or one nobody posted";
  for (const auto& [tag, base] : baseOf) {
    const int node = std::atoi(tag.c_str() + 1);
    EXPECT_EQ(base, KindOfNode(node).name) << tag << " in another node's base";
  }
  const std::set<std::string> kept(posters.kept.begin(), posters.kept.end());
  for (const std::string& tag : posters.saved) EXPECT_EQ(found[tag], 1) << tag;
  for (const std::string& tag : posters.killed) {
    EXPECT_LE(found[tag], 1) << tag;
    EXPECT_TRUE(found[tag] == 1 || kept.count(tag) == 1) << tag << ": neither posted nor kept";
  }
  for (const std::string& tag : posters.refused) EXPECT_EQ(found[tag], 0) << tag;
  EXPECT_EQ(posters.failures, 0) << "a poster that saved its message left its file";
  EXPECT_LE(leftovers, posters.killed.size());

  // Nothing stray: no journal, no temporary or unposted file, no list left.
  std::set<std::string> doorFiles = {"VDCSETUP.CFG", "ACCESS.DAT",   "ACTIVE10.DAT",
                                     "ACTIVE25.DAT", "USED.ID",      "VELDCHIT.USR",
                                     "CALLERS.LCK",  "VELDCHIT.LED", "REFUND.TXT"};
  for (const auto& entry : fs::directory_iterator(Door(""))) {
    const std::string name = entry.path().filename().string();
    if (platform::MatchesWildcard("VDC0??.LOG", name)) continue;
    EXPECT_EQ(doorFiles.count(name), 1u) << "stray " << name;
  }

  // What went wrong in calls that did not end as they should (not a loss: a call that
  // was refused a busy file, say), for the record.
  const std::string notes =
      veldc::testing::Exists(dir / "notes.txt") ? ReadFile(dir / "notes.txt") : "";
  if (!notes.empty()) std::printf("runs that went wrong:\n%s", notes.substr(0, 3000).c_str());
  const double minutes = std::chrono::duration<double>(Clock::now() - started).count() / 60.0;
  std::printf(
      "soak: %d processes at once for %.1f minutes; %d door calls (%d killed, %d failed), "
      "%d IDs spent for $%lld, %lld purchases; %d messages posted (%zu saved, %zu killed, "
      "%zu refused, %zu killed ones kept),%s in the bases, %lld refunds for $%lld, %zu composer "
      "files of killed "
      "posters too new to erase at the end; %d import runs (%d killed); losses: %lld\n",
      workers, minutes, doors.runs, doors.kills, doors.failures, spent,
      static_cast<long long>(spentValue), static_cast<long long>(bought), posters.runs,
      posters.saved.size(), posters.killed.size(), posters.refused.size(), posters.kept.size(),
      inBases.c_str(), static_cast<long long>(refundEntries), static_cast<long long>(refundedTotal),
      leftovers, importer.runs, importer.kills, static_cast<long long>(totals - spentValue));
}

}  // namespace
}  // namespace veldc::door
