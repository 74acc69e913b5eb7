#include "demo_installation.h"

#include <array>

#include "platform/file.h"
#include "platform/path.h"
#include "setup/keyword_file.h"
#include "setup/setup_file.h"
#include "shared/access_option.h"
#include "shared/setup_record.h"
#include "shared/stock_record.h"

namespace veldc::demo {
namespace {

using platform::File;

int WriteWhole(const std::string& path, const std::string& bytes) {
  File f;
  int rc = f.Open(path, {platform::Access::kWrite, platform::Share::kDenyAll,
                         platform::Create::kTruncate, false});
  if (rc == 0) rc = f.Write(bytes.data(), bytes.size());
  return rc;
}

shared::AccessOption Option(const char* description, int32_t cost, int32_t level, int32_t months,
                            int32_t group, std::array<uint8_t, 4> flags, int32_t netmail) {
  shared::AccessOption o;
  o.Description = description;
  o.Cost = cost;
  o.NewSecurity = level;
  o.Months = months;
  o.Group = group;
  o.FlagSettings = flags;
  o.NetmailAward = netmail;
  return o;
}

std::string OptionFile() {
  // The setup keeps ten slots; the unused ones are empty records.
  std::array<shared::AccessOption, shared::AccessOption::kSlots> slots;
  slots[0] = Option("Level 30, 60 min/day for 3 months", 10, 30, 3, 2, {0x01, 0, 0, 0}, 0);
  slots[1] = Option("Level 50, 90 min/day for a year", 35, 50, 12, 3, {0x03, 0x01, 0, 0}, 50);
  slots[2] = Option("100 NetMail credits", 5, 0, 0, 0, {}, 100);
  std::string bytes;
  for (const shared::AccessOption& o : slots) {
    auto image = o.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

std::string StockFile(const std::vector<std::string>& ids) {
  std::string bytes;
  for (const std::string& id : ids) {
    shared::StockRecord r{id};
    auto line = r.Encode();
    bytes.append(line.data(), line.size());
  }
  return bytes;
}

constexpr const char* kHelp =
    "\r\n How this door works\r\n"
    " -------------------\r\n\r\n"
    " CHIT IDs are prepaid vouchers of $10 or $25, seven digits each.\r\n\r\n"
    " [E] Type up to ten IDs. Every valid ID is added to your balance once;\r\n"
    "     an ID that was used before is shown as not valid.\r\n"
    " [P] Spend your balance on one of the access upgrades. The new access\r\n"
    "     is yours when you return to the BBS.\r\n"
    " [Q] Back to the BBS. Your balance stays in your account.\r\n";

}  // namespace

int WriteDemoInstallation(const std::string& dir, DemoIds* ids, std::string* failed) {
  const std::string base = platform::WithTrailingSeparator(dir);
  shared::SetupRecord setup = shared::NewSetupRecord("C:");
  setup.SystemName = "Velda Demo BBS";
  setup.SysopName = "Demo Sysop";
  setup.PhoneNumber = "+64-3-555-0100";
  setup.NetAddress = "3:770/1.0";
  setup.HudsonPath = "C:\\MSGBASE\\";
  setup.SwapDir = "";
  for (size_t day = 0; day < 7; ++day) {
    setup.PagingStart[day] = "08:00";
    setup.PagingEnd[day] = "22:00";
  }

  ids->tens = {"1000017", "1000024", "1000031", "1000048", "1000055"};
  ids->twentyFives = {"2500019", "2500026", "2500033", "2500040", "2500057"};

  struct Piece {
    const char* name;
    std::string bytes;
  } pieces[] = {
      {"ACCESS.DAT", OptionFile()},
      {"ACTIVE10.DAT", StockFile(ids->tens)},
      {"ACTIVE25.DAT", StockFile(ids->twentyFives)},
      {"VELDCHIT.HLP", kHelp},
  };
  // The setup program's own writers, so that the demo's files are what Save & Exit
  // would have written for this record.
  setup::SetupFile setupFile;
  int rc = setupFile.Create(base + "VDCSETUP.CFG");
  if (rc == 0) rc = setupFile.Save(setup);
  setupFile.Close();
  if (rc != 0) {
    *failed = "VDCSETUP.CFG";
    return rc;
  }
  rc = setup::WriteKeywordFile(base + "VELDCHIT.CFG", setup);
  if (rc != 0) {
    *failed = "VELDCHIT.CFG";
    return rc;
  }
  for (const Piece& p : pieces) {
    rc = WriteWhole(base + p.name, p.bytes);
    if (rc != 0) {
      *failed = p.name;
      return rc;
    }
  }
  rc = platform::MakeDirectory(base + "MSGBASE");
  if (rc != 0 && rc != 80) {
    *failed = "MSGBASE";
    return rc;
  }
  return 0;
}

}  // namespace veldc::demo
