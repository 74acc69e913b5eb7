/*
 * Runs the end of a caller's visit. LeaveDoor leads: OfferRefund works out what can be paid and
 * asks, AskChequeDetails collects the address, and a complete request goes to RecordRefundRequest.
 * The offer comes before the account is stored, so whatever the request changes in the record is
 * part of what is saved.
 */
#include "door/leaving.h"

#include "door/purchase.h"
#include "door/text_format.h"

namespace veldc::door {
namespace {

constexpr int kPayeeLength = 40;
constexpr int kAddressLength = 60;

// Empty text counts as blank too, since nothing but spaces is found in it; a tab would count as
// content.
bool Blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// No cheque can be mailed without a payee and an address; a caller who hung up in
// the middle of the questions leaves them empty.
bool Complete(const ChequeDetails& cheque) {
  // The second address line is optional, so it is not looked at.
  return !Blank(cheque.payee) && !Blank(cheque.line1) && !Blank(cheque.city);
}

}  // namespace

ChequeDetails AskChequeDetails(DoorIo& io) {
  ChequeDetails cheque;
  io.Print("\n\r Let me get the informatoin where I should mail the check to...\n\r");
  io.Print("\n\r Who should I make the check out to? \n\r  > ");
  cheque.payee = io.InputLine(kPayeeLength, 0, 254);
  io.Print("\n\r Where should I mail it to? \n\r  Line #1 > ");
  cheque.line1 = io.InputLine(kAddressLength, 0, 254);
  io.Print("  Line #2 > ");
  cheque.line2 = io.InputLine(kAddressLength, 0, 254);
  io.Print("  City, State ZIP-Code > ");
  cheque.city = io.InputLine(kAddressLength, 0, 254);
  return cheque;
}

void OfferRefund(DoorContext& ctx) {
  DoorIo& io = ctx.io;
  const int64_t balance = ctx.account.record.balance;
  const int64_t surcharge = ctx.setup.RefundSurcharge;
  // With a balance of 30 and a surcharge of 5 the cheque is for 25; with a balance of 5 it would
  // be 0, and no offer is made.
  const int64_t amount = balance - surcharge;
  if (ctx.setup.AllowRefund != 1 || amount <= 0) return;

  io.Print(
      Format("\n\r\n\r`bright white` You still have $%lld.00 in your account, would you like to",
             static_cast<long long>(balance)));
  io.Print("\n\r\n\r [A] Leave it in your account");
  io.Print(Format("\n\r [B] Have us send you a check with the $%lld.00  ($%lld Sur-Charge)",
                  static_cast<long long>(amount), static_cast<long long>(surcharge)));
  io.Print("\n\r\n\r    Your choice? > ");
  // "A" has to stay first: input from a caller who has gone returns the first allowed key, which
  // here leaves the money in the account.
  if (io.GetAnswer("AB") != 'B') return;

  ChequeDetails cheque = AskChequeDetails(io);
  if (!Complete(cheque)) {
    io.Log(Format("Refund request of %s not recorded: the check details are incomplete",
                  ctx.control.CallerName.c_str()));
    io.Print(
        "\n\r `bright red`Without a name and an address no check can be mailed;"
        "\n\r your balance stays in your account.`bright white`\n\r");
    return;
  }
  // The cheque is promised only once the request is recorded.
  if (!RecordRefundRequest(ctx, cheque, amount)) return;
  io.Print("\n\r Your Check should arrive shortly at the info you provided");
  io.Log("User decided to receive remain balance by Check");
}

void LeaveDoor(DoorContext& ctx) {
  DoorIo& io = ctx.io;
  io.ClearScreen();
  // Without a loaded account there is no balance to offer or save; the farewell and the log line
  // still follow.
  if (ctx.accountLoaded) OfferRefund(ctx);
  io.Print(kFarewell);
  if (ctx.accountLoaded) {
    AccountStatus saved = StoreAccount(ctx, ctx.opener);
    // A failed save is shown but does not end the routine.
    if (!Stored(saved)) ShowSaveFailure(ctx, saved);
    DeliverPurchases(ctx);  // an upgrade the drop file could not take before
  }
  io.Log(Format("%s Exited the door with $%ld.00 in account", ctx.control.CallerName.c_str(),
                static_cast<long>(ctx.account.record.balance)));
}

}  // namespace veldc::door
