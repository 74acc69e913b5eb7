#include "door/refund_request.h"

#include "door/ledger.h"
#include "door/notifications.h"
#include "door/poster_command.h"
#include "door/text_format.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/path.h"
#include "shared/caller_text.h"

namespace veldc::door {
namespace {

// The refund request file, opened to add a request and held against every other
// writer until the request is posted.
int OpenRefundFile(const FileOpener& opener, std::string_view path, platform::File* file) {
  return OpenStillNamed(opener, path,
                        {platform::Access::kReadWrite, platform::Share::kDenyWrite,
                         platform::Create::kIfMissing, true},
                        file);
}

// What a request adds at the end of the file: a request left unposted before has no
// line end after its amount, so the next one starts on a line of its own. 0 or the DOS
// code; *size is where the bytes go.
int BytesToAdd(platform::File& file, const std::string& request, int64_t* size,
               std::string* bytes) {
  int rc = file.Size(size);
  if (rc != 0) return rc;
  bytes->clear();
  if (*size > 0) {
    char last = 0;
    size_t got = 0;
    rc = file.Seek(*size - 1);
    if (rc == 0) rc = file.Read(&last, 1, &got);
    if (rc != 0) return rc;
    if (last != '\n') *bytes = "\r\n";
  }
  *bytes += request;
  return file.Seek(*size);
}

void NotRecorded(DoorContext& ctx, const std::string& reason) {
  ctx.io.Log(Format("Unable to record the refund request of %s: %s", ctx.control.CallerName.c_str(),
                    reason.c_str()));
  ctx.io.Print(
      "\n\r `bright red`Sorry, your refund request could not be recorded;"
      "\n\r your balance stays in your account.`bright white`\n\r");
}

std::string FileProblem(std::string_view path, const char* what, int rc) {
  return Format("%s cannot be %s (%s)", std::string(path).c_str(), what,
                platform::DosErrorText(rc));
}

// Posted while the file is held, so that no other node can add a request that the
// poster would then erase unposted.
void PostRefundRequests(DoorContext& ctx, const std::string& poster, const platform::File& file) {
  const std::string& path = ctx.setup.RefundFilePath;
  ctx.io.LocalPrint("\n\r \xFE Send Refund Request Message to the sysop");
  RunPoster(
      ctx, poster,
      {path, AddresseeWord(ctx.setup.SysopName), AreaWord(ctx.setup),
       SubjectWord("Refund_Requested")},
      true, [&] { return !platform::NamesOpenFile(file, path); },
      // The request waits in its file, which the next request's post takes along.
      [&] {
        if (!platform::NamesOpenFile(file, path)) return std::string();
        platform::ResolvedPath resolved = platform::ResolvePath(path);
        return resolved.error == 0 ? resolved.path : path;
      });
}

}  // namespace

std::string RefundRequestBytes(std::string_view callerName, const ChequeDetails& cheque,
                               int64_t amount) {
  // Each value stays on its line: a CR in one would start a line the poster obeys.
  auto textOf = [](std::string_view value) { return shared::WithoutControlCharacters(value); };
  std::string text = Format("User %s request to have his/her remind amount refund\n\r",
                            textOf(callerName).c_str());
  text += Format("Check to: %s\n", textOf(cheque.payee).c_str());
  text += Format("     Add: %s \n     %s\n     %s", textOf(cheque.line1).c_str(),
                 textOf(cheque.line2).c_str(), textOf(cheque.city).c_str());
  text += Format("\n  Amount: $%lld.00", static_cast<long long>(amount));
  return DosText(text);
}

bool RecordRefundRequest(DoorContext& ctx, const ChequeDetails& cheque, int64_t amount) {
  const std::string& path = ctx.setup.RefundFilePath;
  int32_t& balance = ctx.account.record.balance;
  const int32_t kept = balance;

  if (path.empty()) {
    NotRecorded(ctx, "no refund request file is set up");
    return false;
  }
  platform::File file;
  if (int rc = OpenRefundFile(ctx.opener, path, &file); rc != 0) {
    NotRecorded(ctx, FileProblem(path, "opened", rc));
    return false;
  }
  int64_t size = 0;
  std::string bytes;
  if (int rc = BytesToAdd(file, RefundRequestBytes(ctx.control.CallerName, cheque, amount), &size,
                          &bytes);
      rc != 0) {
    NotRecorded(ctx, FileProblem(path, "read", rc));
    return false;
  }
  // The request is on disk before the balance leaves the account, and the journal holds
  // both from before the one until after the other: a door killed in between leaves the
  // next door to take the balance for a request that is there whole, or to cut off a
  // half-written one and leave the balance.
  balance = 0;
  shared::LedgerEntry entry = NewLedgerEntry(ctx, shared::LedgerKind::kRefundRequest);
  entry.amount = -kept;
  entry.reference = Format("check for $%lld.00", static_cast<long long>(amount));
  entry.callerName = ctx.account.record.name;
  entry.balanceAfter = balance;
  entry.totalAfter = ctx.account.record.total;
  balance = kept;
  uint32_t crc = 0;
  if (int rc = ctx.journal.NoteRefund(ctx.opener, ctx.filesDir, ctx.control.NodeNumber, entry, size,
                                      bytes, &crc);
      rc != 0) {
    NotRecorded(ctx, FileProblem(DoorFile(ctx, "journal"), "written", rc));
    return false;
  }
  int rc = file.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = file.Commit();
  if (rc == 0) {
    // Should this fail, the next door finds the request whole in the file.
    ctx.journal.Recorded(crc);
    balance = 0;
    ctx.ledgerNotes.push_back(entry);
    if (Stored(StoreAccount(ctx, ctx.opener))) {
      if (std::string poster = PosterOrLog(ctx); !poster.empty())
        PostRefundRequests(ctx, poster, file);
      return true;
    }
    balance = kept;
    WithdrawLedgerNote(ctx, entry);
  }
  // Not written, or the account did not lose the balance: the request goes again.
  const int cut = file.Truncate(size);
  if (cut == 0) {
    ctx.journal.Withdraw(crc, false);
    NotRecorded(ctx, rc != 0 ? FileProblem(path, "written", rc) : "the account could not be saved");
    return false;
  }
  // What stands in the file may be paid, so the balance goes with it; the journal
  // keeps both until the account holds it.
  ctx.io.Log(
      Format("The refund request of %s in %s cannot be cut back (%s); it stands, and the "
             "balance goes with it",
             ctx.control.CallerName.c_str(), path.c_str(), platform::DosErrorText(cut)));
  ctx.journal.Recorded(crc);
  balance = 0;
  ctx.ledgerNotes.push_back(entry);
  StoreAccount(ctx, ctx.opener);
  if (std::string poster = PosterOrLog(ctx); !poster.empty()) PostRefundRequests(ctx, poster, file);
  return true;
}

}  // namespace veldc::door
