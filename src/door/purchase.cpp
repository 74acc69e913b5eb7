#include "door/purchase.h"

#include <array>
#include <string>
#include <vector>

#include "door/display_files.h"
#include "door/expiry_date.h"
#include "door/ledger.h"
#include "door/notifications.h"
#include "door/screens.h"
#include "door/text_format.h"
#include "door/upgrade_hook.h"
#include "platform/dos_error.h"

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

// Keeps both texts of one change until the cost is deducted.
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
    // Date, group and flags change only along with a new level that has a term; with Months at 0
    // they stay as they are.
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
    // Added in 64 bits because signed 32-bit overflow is undefined.
    c.NetmailCredit = static_cast<int32_t>(int64_t{c.NetmailCredit} + option.NetmailAward);
    notes.push_back({"\n\r Updating User's Netmail Credit",
                     Format("Updating User's NETMAIL credit to %d", c.NetmailCredit)});
  }
  return notes;
}

// The entry carries what the BBS is to hold now, for a sysop whose BBS does not read
// the drop file back.
shared::LedgerEntry PurchaseEntry(const DoorContext& ctx, int n,
                                  const shared::AccessOption& option) {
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
  return entry;
}

// The caller's BBS data and balance as they were before a purchase.
struct BeforePurchase {
  uint16_t securityLevel;
  std::string subscriptionDate;
  uint16_t callerGroup;
  std::array<uint8_t, 4> callerFlags;
  int32_t netmailCredit;
  int32_t balance;
};

BeforePurchase Remember(const DoorContext& ctx) {
  const kit::KitControl& c = ctx.control;
  return {c.SecurityLevel, c.SubscriptionDate, c.CallerGroup,
          c.CallerFlags,   c.NetmailCredit,    ctx.account.record.balance};
}

void Restore(DoorContext& ctx, const BeforePurchase& b) {
  kit::KitControl& c = ctx.control;
  c.SecurityLevel = b.securityLevel;
  c.SubscriptionDate = b.subscriptionDate;
  c.CallerGroup = b.callerGroup;
  c.CallerFlags = b.callerFlags;
  c.NetmailCredit = b.netmailCredit;
  ctx.account.record.balance = b.balance;
}

void NotBought(DoorContext& ctx, const shared::AccessOption& option, const std::string& why) {
  ctx.io.Log(Format("The purchase of \"%s\" by %s was undone: %s", option.Description.c_str(),
                    ctx.control.CallerName.c_str(), why.c_str()));
  ctx.io.Print(
      "\n\r `bright red`Sorry, your purchase could not be saved; nothing was charged and "
      "your access is as it was.`bright white`\n\r");
  PressEnter(ctx.io);
}

}  // namespace

void DeliverPurchases(DoorContext& ctx) {
  if (!ctx.journal.AwaitsDelivery()) return;
  std::string problem;
  if (!ctx.io.WriteBack(&problem)) {
    // The door's end writes the drop file again; should the door be killed first, the
    // next door gives the money back.
    ctx.io.Log(Format("Unable to write the upgrade of %s into the drop file now (%s)",
                      ctx.control.CallerName.c_str(), problem.c_str()));
    return;
  }
  const std::vector<uint32_t> waiting = ctx.journal.Undelivered();
  for (uint32_t crc : waiting) ctx.journal.Delivered(crc);
}

void PurchaseMenu(DoorContext& ctx) {
  DoorIo& io = ctx.io;
  io.ClearScreen();
  Header(io, ctx.control.AnsiCapable);
  io.Print(Format("\n\r`cyan` %s, you have `bright yellow`$%d.00 `cyan`in your account\n\r\n\r",
                  ctx.control.CallerName.c_str(), ctx.account.record.balance));
  std::string keys = "Q";
  for (size_t i = 0; i < ctx.options.size(); ++i) {
    // Index 0 is 'A'. LoadOptions returns at most ten options, so its last letter is 'J' and 'Q'
    // stays free for quitting.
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
  // The letter 'C' gives 2 + 1 = 3, as BuyOption counts from 1.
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
  // The money leaves the account on disk before the upgrade reaches the drop file,
  // and the journal holds the purchase from before the one until after the other: a
  // door killed in between leaves it to the next door, which gives the money back.
  const BeforePurchase before = Remember(ctx);
  const uint16_t oldLevel = ctx.control.SecurityLevel;
  std::vector<ChangeNote> notes = ApplyOption(ctx, option);
  account.balance -= option.Cost;
  const shared::LedgerEntry& noted = NoteLedgerEntry(ctx, PurchaseEntry(ctx, n, option));
  const shared::LedgerEntry entry = noted;
  uint32_t crc = 0;
  if (int rc =
          ctx.journal.NotePurchase(ctx.opener, ctx.filesDir, ctx.control.NodeNumber, entry, &crc);
      rc != 0) {
    WithdrawLedgerNote(ctx, entry);
    Restore(ctx, before);
    NotBought(ctx, option,
              Format("its journal cannot be written (%s)", platform::DosErrorText(rc)));
    return;
  }
  if (!Stored(StoreAccount(ctx, ctx.opener))) {
    WithdrawLedgerNote(ctx, entry);
    Restore(ctx, before);
    ctx.journal.Withdraw(crc, true);
    NotBought(ctx, option, "the account could not be saved");
    return;
  }
  // Before any word to the caller: the kit may end the call at any output.
  DeliverPurchases(ctx);
  for (const ChangeNote& note : notes) {
    io.Print(note.shown);
    io.Log(note.logged);
  }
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

  if (std::string poster = PosterOrLog(ctx); !poster.empty()) NotifyAfterPurchase(ctx, poster);
  PressEnter(io);
}

}  // namespace veldc::door
