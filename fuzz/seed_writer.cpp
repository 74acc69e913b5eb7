// Writes the fuzz targets' seed corpora from the tests' own fixtures, so that fuzzing
// starts from inputs the parsers accept: seed_writer <directory> makes
// <directory>/<target>/<n> for every target that has seeds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base_seeds.h"
#include "door/kit/tests/drop_fixtures.h"
#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/setup_record.h"

namespace {

namespace fs = std::filesystem;
using veldc::kit::fixtures::Lines;

const std::string kSeparator = "\n--8<--\n";

class Seeds {
 public:
  explicit Seeds(fs::path root) : root_(std::move(root)) {}
  void Add(const std::string& target, const std::string& bytes) {
    fs::path dir = root_ / target;
    fs::create_directories(dir);
    std::ofstream out(dir / std::to_string(count_[target]++), std::ios::binary);
    out << bytes;
  }

 private:
  fs::path root_;
  std::map<std::string, int> count_;
};

template <size_t N>
std::string Bytes(const std::array<uint8_t, N>& a) {
  return std::string(a.begin(), a.end());
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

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
  seeds.Add("records", Bytes(veldc::shared::NewSetupRecord("/srv/bbs/door/").Encode()));
  seeds.Add("records", Bytes(option.Encode()));
  veldc::shared::AccountRecord account;
  account.name = "Jane Sample";
  account.balance = 35;
  account.total = 60;
  seeds.Add("records", Bytes(account.Encode()));

  static const char kTelnet[] =
      "\x04" "hello" "\xFF\xFB\x01" "\xFF\xFD\x03" "\xFF\xFA\x18\x00" "xterm" "\xFF\xF0"
      "\xFF\xFF" "data\r\n";
  seeds.Add("telnet", std::string(kTelnet, sizeof kTelnet - 1));
  seeds.Add("template", "Dear \x06" "A,\r\nyour level is now \x06O.\r\n" + kSeparator +
                            "Jane Sample");

  // The message bases.
  veldc::fuzz::WriteBaseSeeds(
      [&](const std::string& target, const std::string& bytes) { seeds.Add(target, bytes); });
  return 0;
}
