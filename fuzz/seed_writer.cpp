// Writes the fuzz targets' seed corpora from the tests' own fixtures, so that fuzzing
// starts from inputs the parsers accept: seed_writer <directory> makes
// <directory>/<target>/<n> for every target that has seeds.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base_seeds.h"
#include "door/kit/tests/drop_fixtures.h"
#include "door/redeem_journal.h"
#include "poster/bases/hudson_area.h"
#include "poster/bases/hudson_format.h"
#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/setup_record.h"

namespace {

namespace fs = std::filesystem;
using veldc::kit::fixtures::Lines;

// Must match byte for byte what SplitParts cuts at; its own leading line feed belongs to the
// separator, not to the piece before it.
const std::string kSeparator = "\n--8<--\n";

// Hands out file names per target: the first Add for a target writes 0, the next 1, and so on, so
// the order of the calls in main fixes which seed gets which number.
class Seeds {
 public:
  explicit Seeds(fs::path root) : root_(std::move(root)) {}
  void Add(const std::string& target, const std::string& bytes) {
    fs::path dir = root_ / target;
    fs::create_directories(dir);
    // Opening truncates, so a second run into the same directory replaces the seeds of equal
    // number; files with higher numbers stay.
    std::ofstream out(dir / std::to_string(count_[target]++), std::ios::binary);
    out << bytes;
  }

 private:
  fs::path root_;
  // The next free number of each target; operator[] starts a new target at 0.
  std::map<std::string, int> count_;
};

template <size_t N>
std::string Bytes(const std::array<uint8_t, N>& a) {
  return std::string(a.begin(), a.end());
}

std::string Bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// A file that cannot be opened reads as empty, so the seed keeps its number of pieces.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small Hudson base written by the driver itself: three messages on two boards.
// Returns the board byte and the five files in the order the target reads them.
std::string HudsonBase(bool longText) {
  using namespace veldc::poster;
  // The process ID keeps two runs at the same time out of each other's base.
  fs::path dir = fs::temp_directory_path() / ("veldc-seed-hudson-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Post {
    int board;
    const char* to;
    std::vector<std::string> lines;
  } posts[] = {{1, "Jane Sample", {"Your level is now 20.", "Thanks"}},
               {2, "All", {"Board two"}},
               {1, "Sysop", {"Jane Sample bought Gold membership"}}};
  for (const Post& p : posts) {
    auto area = HudsonArea::Make();
    // The location is the board in three digits with the directory right behind it, such as
    // 001/tmp/veldc-seed-hudson-77/, the form the read target builds too.
    char location[8];
    std::snprintf(location, sizeof location, "%03d", p.board);
    area->SetLocation(std::string(location) + dir.string() + "/");
    if (area->Open() != 0) continue;
    area->BeginMessage();
    for (const std::string& line : p.lines) area->WriteLine(line);
    // 40 lines of 90 characters make 3600: each line is wider than the 79 the target wraps at, and
    // the total stays under the 64 * 256 at which it aborts.
    if (longText)
      for (int i = 0; i < 40; ++i)
        area->WriteLine(std::string(90, static_cast<char>('a' + i % 26)));
    area->SetFrom("Sysop");
    area->SetTo(p.to);
    area->SetSubject("Your Access Level");
    area->SetDate("06-01-95");
    area->SetTime("12:34");
    area->SetLocal(true);
    area->Save();
    area->Close();
  }
  // The target computes 1 + 0 % 200. The count form is needed because a literal "\0" would give an
  // empty string.
  std::string seed(1, '\0');  // board 1
  const char* names[] = {hudson::kInfoFile, hudson::kIndexFile, hudson::kHeaderFile,
                         hudson::kTextFile, hudson::kToIndexFile};
  // Four separators for five files: none goes before the first, since the target takes the board
  // byte off before it splits the rest.
  for (size_t i = 0; i < 5; ++i) seed += (i ? kSeparator : "") + ReadAll(dir / names[i]);
  fs::remove_all(dir);
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_writer <directory>\n");
    return 2;
  }
  using namespace veldc::kit::fixtures;
  Seeds seeds(argv[1]);

  seeds.Add("drop_dorinfo", Lines(Dorinfo()));
  seeds.Add("drop_dorinfo", Lines(Dorinfo(), "\n"));
  for (size_t size : {452u, 1493u, 2363u})
    seeds.Add("drop_exitinfo", Lines(Dorinfo()) + kSeparator + Bytes(ExitInfo(size)));
  seeds.Add("drop_door_sys", Lines(DoorSysLong()));
  seeds.Add("drop_chain_txt", Lines(ChainTxt()));
  seeds.Add("drop_sfdoors", Lines(SfDoors()));
  seeds.Add("drop_callinfo", Lines(CallInfo()));
  seeds.Add("drop_door32", Lines(Door32()));
  seeds.Add("drop_door32", Lines(Door32("0", "0")));

  seeds.Add("keyword_file",
            "SystemName  Harbour Light BBS\r\nSysopName  Pieter Smit\r\n"
            "DoorDir C:\\BBS\\VELDC\\\r\nWednesdayPagingHours   22:00 02:30\r\n"
            "PageDuration 10 \r\nMaximumDoorTime 30\r\nLockedBPS  38400\r\n"
            "InactivityTimeout 300\r\nChatUserColour  bright blue on blue\r\n"
            "ChatSysopColour  green on black");

  veldc::shared::AccessOption option;
  option.Description = "Gold membership";
  option.NewSecurity = 100;
  option.Cost = 25;
  option.Months = 3;
  // All three kinds of record share one corpus, because the target decodes every input as each
  // kind, filling a short one with zeros and cutting a long one.
  seeds.Add("records", Bytes(veldc::shared::NewSetupRecord("/srv/bbs/door/").Encode()));
  seeds.Add("records", Bytes(option.Encode()));
  veldc::shared::AccountRecord account;
  account.name = "Jane Sample";
  account.balance = 35;
  account.total = 60;
  seeds.Add("records", Bytes(account.Encode()));

  // The first byte makes pieces of 1 + 4 % 16 = 5 bytes: "hello" fills the first, and the second
  // ends after FF FD, so that command's last byte arrives in the next call. The literal is broken
  // up because a hex escape swallows every hex digit after it: \xFF before "data" would take in
  // "da".
  static const char kTelnet[] =
      "\x04"
      "hello"
      "\xFF\xFB\x01"
      "\xFF\xFD\x03"
      "\xFF\xFA\x18\x00"
      "xterm"
      "\xFF\xF0"
      "\xFF\xFF"
      "data\r\n";
  // The length is given because the bytes hold a zero, where a plain C string would end; the 1
  // taken off is the closing zero.
  seeds.Add("telnet", std::string(kTelnet, sizeof kTelnet - 1));
  // The second part is shorter than the 40 characters the target takes for CallerName, so the
  // later values stay empty.
  seeds.Add("template",
            "Dear \x06"
            "A,\r\nyour level is now \x06O.\r\n" +
                kSeparator + "Jane Sample");

  {
    veldc::shared::LedgerEntry purchase;
    purchase.kind = veldc::shared::LedgerKind::kPurchase;
    purchase.callerName = "Jane Sample";
    purchase.amount = -20;
    purchase.optionNumber = 1;
    purchase.reference = "Level 50 for a year";
    const std::string hex = veldc::door::EntryHex(purchase);
    // The last line is added as bare text, not built by JournalLine.
    seeds.Add("journal", veldc::door::JournalLine("N3") +
                             veldc::door::JournalLine("+1000017 10 1 5 Jane Sample") +
                             veldc::door::JournalLine("*1000017") +
                             veldc::door::JournalLine("$" + hex) + "!0000");
    seeds.Add("journal", veldc::door::JournalLine("&" + hex + " 0 55736572") +
                             veldc::door::JournalLine("~00000000"));
  }
  // The pieces are ACTIVE10.DAT, ACTIVE25.DAT, USED.ID and the ID asked for; here 2222222 stands
  // in the first, after a used line.
  seeds.Add("stock_files", "1111111\r\n *USED*\r\n2222222\r\n" + kSeparator + "4444444\r\n" +
                               kSeparator + "3333333\r\n" + kSeparator + "2222222");
  // Two separators in a row leave USED.ID empty; the first file has bare line feeds and no end to
  // its last line, and the ID is in the second.
  seeds.Add("stock_files",
            "1111111\n2222222" + kSeparator + "4444444\r\n" + kSeparator + kSeparator + "4444444");
  // The target puts 1000001 in its set beforehand, so the first line is a duplicate; 12345 is too
  // short, and the last line has no line end.
  seeds.Add("id_list", "1000001\r\n1000002\r\n12345\r\n1000003");
  seeds.Add("id_list", "1000004\r1000005\r\r1000006 \t\r");
  // A UTF-8 byte order mark, a repeated ID and an ID behind the DOS end-of-file character 1A.
  seeds.Add("id_list",
            "\xEF\xBB\xBF"
            "1000007\n *USED*\n1000007\x1A"
            "1000008\r\n");
  seeds.Add("poster_command",
            "-AH005C:\\RA\\MSG\\\n-FSysop\n-TJane_Sample\n-SYour_Access_Level\n-P\n-E\n"
            "-O2:280/1\n-D2:280/2.1\nVELDCHIT.TMP" +
                kSeparator + "%FSysop\n%TJane Sample\n%SLevel\n%P\n%E\n%O1:2/3\n%D4:5/6.7");
  // The 300 x's pass the reader's limit of 255 characters a line, and the last line ends in 1A
  // instead of a line end.
  seeds.Add("message_text",
            "%FSysop\r\n%TJane Sample\r\n%SYour Access Level\r\nDear Jane,\r\n"
            "your level is now 20.\r\n\x01MSGID: 2:280/1 1\r\n" +
                std::string(300, 'x') + "\r\nlast line\x1A");
  seeds.Add("display", "\x1B[2J\x1B[1;33mWelcome\x1B[0m\r\nto the door\nline\x1Ametadata");
  seeds.Add("display",
            "\x16\x01\x0E"
            "avatar\x19"
            "A\x05\x0C"
            "`bright yellow on blue`text`red`");
  seeds.Add("display", "`bright white flashing on red`\xC9\xCD\xBB\r\n`cyan`$35.00`");
  seeds.Add("hudson_read", HudsonBase(false));
  seeds.Add("hudson_read", HudsonBase(true));

  // The message bases.
  veldc::fuzz::WriteBaseSeeds(
      [&](const std::string& target, const std::string& bytes) { seeds.Add(target, bytes); });
  return 0;
}
