#include "door/purchase.h"

#include <string>
#include <vector>

#include "door/display_files.h"
#include "door/expiry_date.h"
#include "door/ledger.h"
#include "door/notifications.h"
#include "door/screens.h"
#include "door/text_format.h"
#include "door/upgrade_hook.h"

namespace veldc::door {
namespace {

void Header(DoorIo& io, bool ansi) {
  if (ansi) {
    FramedBanner(io,
                 {"   You may now select the Access Option  or online service  ",
                  "   you wish to purchase ON-LINE with CHIT IDs.              "},
                 false);
  } else {
    io.Print("               You may now select the Access Option or Online Service ");
    io.Print("\n\r                   you wish to purchase ON-LINE with CHIT ID#s            ");
    PlainUnderline(io);
  }
}

void NotEnoughCredit(DoorIo& io, int32_t balance) {
  io.Print(" \n\r Your CREDIT is not enough to purchase the option you have \n\r");
  io.Print(" selected, please try to get more CHIT IDs purchased and entered\n\r");
  io.Print(" before try again OR select an option that can be purchased for\n\r");
  io.Print(
      Format(" the amount of credit you have in your account right now ($%d.00)\n\r", balance));
  PressEnterCentred(io);
}

struct ChangeNote {
  std::string shown;   // to the caller
  std::string logged;  // to the log
};

// Makes the option's changes to the caller's BBS data, without a word to the caller:
// the kit may end the call at any output, and the upgrade and its price must then
// stand or fall together.
std::vector<ChangeNote> ApplyOption(DoorContext& ctx, const shared::AccessOption& option) {
  kit::KitControl& c = ctx.control;
  std::vector<ChangeNote> notes;
  if (option.NewSecurity != 0) {
    c.SecurityLevel = static_cast<uint16_t>(option.NewSecurity);
    notes.push_back({"\n\r Updating User's Security Level",
                     Format("Udating User's Security Level to %d", c.SecurityLevel)});
    if (option.Months != 0) {
      c.SubscriptionDate = NewExpiryDate(c.SubscriptionDate, ctx.today(), option.Months);
      notes.push_back({"\n\r Updating Current Security Level expiratoin data",
                       Format("Updating User's Sub date to %s", c.SubscriptionDate.c_str())});
      if (option.Group != 0) {
        c.CallerGroup = static_cast<uint16_t>(option.Group);
        notes.push_back(
            {"\n\r Updating User's Group Code",
             Format("Updating User's to Group #%u", static_cast<unsigned>(c.CallerGroup))});
      }
      c.CallerFlags = option.FlagSettings;
    }
  }
  if (option.NetmailAward != 0) {
    c.NetmailCredit = static_cast<int32_t>(int64_t{c.NetmailCredit} + option.NetmailAward);
    notes.push_back({"\n\r Updating User's Netmail Credit",
                     Format("Updating User's NETMAIL credit to %d", c.NetmailCredit)});
  }
  return notes;
}

// The entry carries what the BBS is to hold now, for a sysop whose BBS does not read
// the drop file back.
void NotePurchase(DoorContext& ctx, int n, const shared::AccessOption& option) {
  const kit::KitControl& c = ctx.control;
  shared::LedgerEntry entry = NewLedgerEntry(ctx, shared::LedgerKind::kPurchase);
  entry.amount = -option.Cost;
  entry.optionNumber = n;
  entry.reference = option.Description;
  entry.securityLevel = c.SecurityLevel;
  entry.expiry = c.SubscriptionDate;
  entry.group = c.CallerGroup;
  entry.flags = c.CallerFlags;
  entry.netmailCredit = c.NetmailCredit;
  NoteLedgerEntry(ctx, std::move(entry));
}

}  // namespace

void PurchaseMenu(DoorContext& ctx) {
  DoorIo& io = ctx.io;
  io.ClearScreen();
  Header(io, ctx.control.AnsiCapable);
  io.Print(Format("\n\r`cyan` %s, you have `bright yellow`$%d.00 `cyan`in your account\n\r\n\r",
                  ctx.control.CallerName.c_str(), ctx.account.record.balance));
  std::string keys = "Q";
  for (size_t i = 0; i < ctx.options.size(); ++i) {
    char letter = static_cast<char>('A' + i);
    keys += letter;
    io.Print(Format("\n\r`bright white`         [%c] %s for `bright red`$%ld.00`bright white`",
                    letter, ctx.options[i].Description.c_str(),
                    static_cast<long>(ctx.options[i].Cost)));
  }
  io.Print("\n\r         [Q] Quit");
  io.Print("\n\r\n\r   Select > ");
  char key = io.GetAnswer(keys);
  if (key == 'Q') return;
  BuyOption(ctx, key - 'A' + 1);
}

void BuyOption(DoorContext& ctx, int n) {
  DoorIo& io = ctx.io;
  const shared::AccessOption& option = ctx.options.at(static_cast<size_t>(n - 1));
  shared::AccountRecord& account = ctx.account.record;
  if (option.Cost < 0) {
    // A negative price would add money to the account.
    io.Log(Format("Access option %d (%s) has a negative cost and cannot be bought", n,
                  option.Description.c_str()));
    io.Print("\n\r This option cannot be bought now, please notify sysop\n\r");
    PressEnter(io);
    return;
  }
  if (option.Cost > account.balance) {
    NotEnoughCredit(io, account.balance);
    return;
  }
  const uint16_t oldLevel = ctx.control.SecurityLevel;
  std::vector<ChangeNote> notes = ApplyOption(ctx, option);
  account.balance -= option.Cost;
  NotePurchase(ctx, n, option);
  for (const ChangeNote& note : notes) {
    io.Print(note.shown);
    io.Log(note.logged);
  }
  SaveAccount(ctx);
  RunUpgradeProgram(ctx, oldLevel, n, option);

  if (HasLevelScreen(ctx.filesDir, n)) {
    io.ClearScreen();
    io.SendFile(DoorFile(ctx, Format("LEVEL%d", n)));
  } else if (option.Cost != 0) {
    io.Print(Format("\n\r Thanks for supporting %s, your access level has been raised",
                    ctx.control.BbsName.c_str()));
  } else if (option.NetmailAward != 0) {
    io.Print("\n\r Your Netmail credit has been updated");
  }

  std::string poster = FindPoster(ctx.filesDir);
  if (poster.empty())
    io.Log("Unable to located vdcimprt");
  else
    NotifyAfterPurchase(ctx, poster);
  PressEnter(io);
}

}  // namespace veldc::door
