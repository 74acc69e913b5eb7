/*
 * Keeps the caller's balance changes as notes in the context and moves them to the ledger file in
 * one append. NewLedgerEntry starts an entry, NoteLedgerEntry completes and queues it, and
 * WithdrawLedgerNote or AppendNotedLedgerEntries takes it off the queue.
 */
#include "door/ledger.h"

#include "door/text_format.h"

namespace veldc::door {

std::string LedgerPath(const DoorContext& ctx) {
  return DoorFile(ctx, shared::kLedgerFileName);
}

shared::LedgerOpener LedgerOpenerOf(const DoorContext& ctx) {
  // The returned function keeps only a pointer to the opener, so it must not outlive the context.
  const FileOpener* opener = &ctx.opener;
  return [opener](std::string_view path, platform::OpenMode mode, platform::File* file) {
    return opener->Open(path, mode, file);
  };
}

shared::LedgerEntry NewLedgerEntry(const DoorContext& ctx, shared::LedgerKind kind) {
  return shared::StampedLedgerEntry(kind, ctx.account.record.name, ctx.control.NodeNumber);
}

const shared::LedgerEntry& NoteLedgerEntry(DoorContext& ctx, shared::LedgerEntry entry) {
  entry.callerName = ctx.account.record.name;
  entry.balanceAfter = ctx.account.record.balance;
  entry.totalAfter = ctx.account.record.total;
  ctx.ledgerNotes.push_back(std::move(entry));
  // The reference points into the queue; do not keep it across a later note, withdrawal or append.
  return ctx.ledgerNotes.back();
}

void WithdrawLedgerNote(DoorContext& ctx, const shared::LedgerEntry& note) {
  // Encoded before anything is erased, because the note passed in may itself be an element of the
  // queue. Notes are matched by their encoded bytes, so identical ones go together.
  const auto image = note.Encode();
  std::erase_if(ctx.ledgerNotes,
                [&image](const shared::LedgerEntry& e) { return e.Encode() == image; });
}

bool AppendNotedLedgerEntries(DoorContext& ctx) {
  if (ctx.ledgerNotes.empty()) return true;
  std::string error;
  if (!shared::AppendLedgerEntries(LedgerOpenerOf(ctx), LedgerPath(ctx), ctx.ledgerNotes, &error)) {
    ctx.io.Log(Format("Unable to add %d entries of %s to the ledger: %s",
                      static_cast<int>(ctx.ledgerNotes.size()), ctx.account.record.name.c_str(),
                      error.c_str()));
    return false;
  }
  ctx.ledgerNotes.clear();
  return true;
}

}  // namespace veldc::door
