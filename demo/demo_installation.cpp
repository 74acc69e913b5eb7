/*
 * Builds a sample door directory and, after a run, reads its accounts back. WriteDemoInstallation
 * fills one setup record and the demo IDs, composes the other files' contents in memory, then
 * writes the setup file, the keyword file, the composed pieces and the MSGBASE directory in that
 * order, stopping at the first failure. The same IDs go into the stock files, the intro screen and
 * the caller's DemoIds, so the three agree. Results travel as DOS codes with 0 for success.
 * DoorFilesIn has to be asked beforehand, as the writing itself does not check for a live
 * installation.
 */
#include "demo_installation.h"

#include <array>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "setup/keyword_file.h"
#include "setup/setup_file.h"
#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/setup_record.h"
#include "shared/stock_record.h"

namespace veldc::demo {
namespace {

using platform::File;

// Truncates whatever the path held. Write runs only after a successful Open, and the code of the
// step that failed is returned.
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
  // The ten demo IDs are worth 5 x 10 + 5 x 25 = $175 and the three options cost 10 + 35 + 5 = $50
  // together, so a single caller can afford each of them.
  slots[0] = Option("Level 30, 60 min/day for 3 months", 10, 30, 3, 2, {0x01, 0, 0, 0}, 0);
  slots[1] = Option("Level 50, 90 min/day for a year", 35, 50, 12, 3, {0x03, 0x01, 0, 0}, 50);
  slots[2] = Option("100 NetMail credits", 5, 0, 0, 0, {}, 100);
  std::string bytes;
  // Encodes all slots, not just the three filled ones, so the file has its full length and a
  // slot's place follows from its index.
  for (const shared::AccessOption& o : slots) {
    auto image = o.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

// Records are joined without a separator, so any line ending has to come from Encode. The order of
// the IDs is kept.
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

// The first screen of the door lists the IDs again, so that they are at hand once
// the door has taken over the screen.
std::string IntroScreen(const DemoIds& ids) {
  std::string text =
      "\r\n Velda Demo BBS - a sample installation of the CHIT ID door\r\n\r\n"
      " CHIT IDs to try (each counts once):\r\n   $10:";
  for (const std::string& id : ids.tens) text += " " + id;
  text += "\r\n   $25:";
  for (const std::string& id : ids.twentyFives) text += " " + id;
  // The surcharge is typed out here, while the setup record takes it from kDemoSurcharge; a change
  // to the constant has to be made in this text too.
  text +=
      "\r\n\r\n [E] redeems IDs, [P] buys an upgrade: the door then posts a message to the"
      "\r\n sysop and one to you. Leave with [Q] and ask for the rest of your balance"
      "\r\n by cheque ($5 surcharge).\r\n";
  return text;
}

// Names of the files a door directory holds, any of which marks a live installation.
constexpr const char* kDoorFilePatterns[] = {
    "VDCSETUP.CFG", "VELDCHIT.*", "ACCESS.DAT", "ACTIVE10.DAT", "ACTIVE25.DAT", "USED.ID",
    "CHIT10.TXT",   "CHIT25.TXT", "SYSOP.MSG",  "UPGRADED.MSG", "REFUND.TXT",   "UNPOSTED.*",
    "USER.TMP",     "VDC*.LOG",   "VELDF*.LOG", "VDCMENU.*",    "LEVEL*.A*",
};

}  // namespace

std::vector<std::string> DoorFilesIn(const std::string& dir) {
  std::vector<std::string> held;
  std::vector<platform::DirEntry> entries;
  const std::string base = platform::WithTrailingSeparator(dir);
  // A search that returns a code, as for a directory that does not exist yet, adds no names and is
  // not reported.
  if (platform::FindFiles(base + "*.*", platform::kAttrHidden, &entries) == 0) {
    for (const platform::DirEntry& e : entries) {
      for (const char* pattern : kDoorFilePatterns) {
        if (platform::MatchesWildcard(pattern, e.name)) {
          held.push_back(e.name);
          // Lists a name once even when several patterns fit: VDCMENU.LOG matches both VDC*.LOG
          // and VDCMENU.*.
          break;
        }
      }
    }
  }
  // A message base beside them would take the demo's messages.
  entries.clear();
  // No pattern test here: whatever the search finds in MSGBASE counts, listed with its directory
  // in front.
  if (platform::FindFiles(base + "MSGBASE/*.*", platform::kAttrHidden, &entries) == 0)
    for (const platform::DirEntry& e : entries) held.push_back("MSGBASE/" + e.name);
  return held;
}

int WriteDemoInstallation(const std::string& dir, DemoIds* ids, std::string* failed) {
  const std::string base = platform::WithTrailingSeparator(dir);
  // A directory that is already there is accepted, since the caller may have prepared an empty
  // one.
  if (int rc = platform::MakeDirectory(dir); rc != 0 && rc != platform::kDosFileExists) {
    *failed = dir;
    return rc;
  }
  shared::SetupRecord setup = shared::NewSetupRecord("C:");
  setup.SystemName = "Velda Demo BBS";
  setup.SysopName = "Demo Sysop";
  setup.PhoneNumber = "+64-3-555-0100";
  setup.NetAddress = "3:770/1.0";
  // Board 1 of a Hudson base that the first post creates.
  setup.MessageBaseType = shared::kBaseHudson;
  setup.MessageAreaNumber = kDemoBoard;
  setup.HudsonPath = "C:\\MSGBASE\\";
  setup.AllowRefund = 1;
  setup.RefundSurcharge = kDemoSurcharge;
  setup.RefundFilePath = "C:\\REFUND.TXT";
  setup.SwapDir = "";
  for (size_t day = 0; day < 7; ++day) {
    setup.PagingStart[day] = "08:00";
    setup.PagingEnd[day] = "22:00";
  }

  // Has to come before the pieces below, whose initialisers read *ids to build the stock files and
  // the intro screen.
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
      {"VELDCHIT.ASC", IntroScreen(*ids)},
  };
  // The setup program's own writers, so that the demo's files are what Save & Exit
  // would have written for this record.
  setup::SetupFile setupFile;
  // Save is skipped when Create failed, but Close runs either way, and rc keeps the first error.
  int rc = setupFile.Create(base + "VDCSETUP.CFG");
  if (rc == 0) rc = setupFile.Save(setup);
  setupFile.Close();
  if (rc != 0) {
    *failed = "VDCSETUP.CFG";
    return rc;
  }
  // A sample needs the file in place; whether its directory reached the disk does not
  // matter to it.
  const platform::Replacement keywords = setup::WriteKeywordFile(base + "VELDCHIT.CFG", setup);
  if (!keywords.replaced) {
    *failed = "VELDCHIT.CFG";
    return keywords.error;
  }
  // Files written before a failure stay in place. A second try in the same directory is then
  // refused by the DoorFilesIn check, because VDCSETUP.CFG is already there.
  for (const Piece& p : pieces) {
    rc = WriteWhole(base + p.name, p.bytes);
    if (rc != 0) {
      *failed = p.name;
      return rc;
    }
  }
  // The setup record's HudsonPath points at this directory, so it must exist before the first
  // post; the base's own files are not made here.
  rc = platform::MakeDirectory(base + "MSGBASE");
  if (rc != 0 && rc != platform::kDosFileExists) {
    *failed = "MSGBASE";
    return rc;
  }
  return 0;
}

std::vector<AccountLine> ReadAccounts(const std::string& dir, int* dosError) {
  std::vector<AccountLine> accounts;
  File f;
  *dosError = f.Open(platform::WithTrailingSeparator(dir) + "VELDCHIT.USR",
                     {platform::Access::kRead, platform::Share::kDenyNone});
  if (*dosError != 0) return accounts;
  for (;;) {
    std::array<uint8_t, shared::AccountRecord::kSize> image{};
    size_t got = 0;
    *dosError = f.Read(image.data(), image.size(), &got);
    // A short read ends the loop with code 0, so a partial record at the end is dropped: two and a
    // half records give two accounts. After a read error the accounts decoded so far are still
    // returned, beside the code.
    if (*dosError != 0 || got < image.size()) break;
    shared::AccountRecord r = shared::AccountRecord::Decode(image);
    accounts.push_back({r.name, r.balance, r.total});
  }
  return accounts;
}

}  // namespace veldc::demo
