#include "door/purchase.h"

#include <string>

#include "door/display_files.h"
#include "door/expiry_date.h"
#include "door/notifications.h"
#include "door/screens.h"
#include "door/text_format.h"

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

// The option's changes to the caller's BBS data, each shown and logged.
void ApplyOption(DoorContext& ctx, const shared::AccessOption& option) {
  DoorIo& io = ctx.io;
  kit::KitControl& c = ctx.control;
  if (option.NewSecurity != 0) {
    io.Print("\n\r Updating User's Security Level");
    c.SecurityLevel = static_cast<uint16_t>(option.NewSecurity);
    io.Log(Format("Udating User's Security Level to %d", c.SecurityLevel));
    if (option.Months != 0) {
      io.Print("\n\r Updating Current Security Level expiratoin data");
      c.SubscriptionDate = NewExpiryDate(c.SubscriptionDate, ctx.today(), option.Months);
      io.Log(Format("Updating User's Sub date to %s", c.SubscriptionDate.c_str()));
      if (option.Group != 0) {
        io.Print("\n\r Updating User's Group Code");
        c.CallerGroup = static_cast<int16_t>(option.Group);
        io.Log(Format("Updating User's to Group #%d", c.CallerGroup));
      }
      c.CallerFlags = option.FlagSettings;
    }
  }
  if (option.NetmailAward != 0) {
    io.Print("\n\r Updating User's Netmail Credit");
    c.NetmailCredit = static_cast<int32_t>(int64_t{c.NetmailCredit} + option.NetmailAward);
    io.Log(Format("Updating User's NETMAIL credit to %d", c.NetmailCredit));
  }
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
  if (option.Cost > account.balance) {
    NotEnoughCredit(io, account.balance);
    return;
  }
  ApplyOption(ctx, option);
  account.balance -= option.Cost;
  SaveAccount(ctx);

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
    io.Log("Unable to located VDCIMPRT.EXE");
  else
    NotifyAfterPurchase(ctx, poster);
  PressEnter(io);
}

}  // namespace veldc::door
