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

// Appends the request and commits it to disk; 0 or the DOS code, with the file as it
// was. A request left unposted before has no line end after its amount, so the next
// one starts on a line of its own.
int AppendRequest(platform::File& file, const std::string& request) {
  int64_t size = 0;
  int rc = file.Size(&size);
  if (rc != 0) return rc;
  std::string bytes;
  if (size > 0) {
    char last = 0;
    size_t got = 0;
    rc = file.Seek(size - 1);
    if (rc == 0) rc = file.Read(&last, 1, &got);
    if (rc != 0) return rc;
    if (last != '\n') bytes = "\r\n";
  }
  bytes += request;
  rc = file.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = file.Commit();
  if (rc != 0) file.Truncate(size);
  return rc;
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
  // The balance leaves the account on disk before the request exists: a request
  // beside a balance that stayed would be paid twice.
  balance = 0;
  shared::LedgerEntry entry = NewLedgerEntry(ctx, shared::LedgerKind::kRefundRequest);
  entry.amount = -kept;
  entry.reference = Format("check for $%lld.00", static_cast<long long>(amount));
  NoteLedgerEntry(ctx, std::move(entry));
  if (!Stored(StoreAccount(ctx, ctx.opener))) {
    balance = kept;
    ctx.ledgerNotes.pop_back();  // the account on disk never lost the balance
    NotRecorded(ctx, "the account could not be saved");
    return false;
  }
  if (int rc = AppendRequest(file, RefundRequestBytes(ctx.control.CallerName, cheque, amount));
      rc != 0) {
    balance = kept;
    // The balance came back: an entry of its own undoes the request's.
    shared::LedgerEntry back = NewLedgerEntry(ctx, shared::LedgerKind::kRefundRequest);
    back.amount = kept;
    back.reference = "request not recorded";
    NoteLedgerEntry(ctx, std::move(back));
    StoreAccount(ctx, ctx.opener);  // logs when it fails; the leaving routine saves again
    NotRecorded(ctx, FileProblem(path, "written", rc));
    return false;
  }

  std::string poster = FindPoster(ctx.filesDir);
  if (poster.empty())
    ctx.io.Log("Unable to located vdcimprt");
  else
    PostRefundRequests(ctx, poster, file);
  return true;
}

}  // namespace veldc::door
