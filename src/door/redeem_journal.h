#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/open_retry.h"
#include "platform/file.h"
#include "shared/ledger_record.h"

// The door's journal of money changes: a small text file of its own in the door
// directory (R<7 hex digits>.JNL, from the process id), created new and held with
// deny-all sharing while it exists. Process ids come round again: a journal a killed
// door left under the same name is never taken over (the next free name is used
// instead), and the recovery settles it like any other (see redeem_recovery.h).
//
// What a change notes before it touches a shared file, written and synced:
// - a redemption: the ID, its value, the caller, before the ID goes into USED.ID and
//   is marked; then that it is marked;
// - a purchase: its ledger entry, before the account loses the money; then that the
//   upgrade is in the drop file;
// - a refund request: its ledger entry, the request's bytes and where they go in the
//   refund request file, before they are written; then that they are on disk.
// The journal goes once the account and the ledger hold every change and every
// purchased upgrade is in the drop file.
//
// Each line ends with " #" and the CRC-32 of what stands before it (8 hex digits), then
// CR LF. A last line without its line end was cut short by a kill and was never acted
// on; any other line that does not read whole is damage, and is set aside unread.
//   "N<node>"                                                     the door's node, first
//   "+<id> <value> <record number> <total before> <caller name>" an ID about to be marked
//   "*<id>"                                                       it is marked, on disk
//   "-<id>"                                                       it was not marked after all
//   "$<entry>"                            a purchase (the entry's 128 bytes in hex)
//   "&<entry> <offset> <request>"         a refund request (the request's bytes in hex)
//   "<<entry>"                            money a recovery gives back for a purchase
//   "!<crc>"   the purchase of that entry (its CRC, 8 hex digits) is in the drop file
//   "^<crc>"   the request of that entry is in the refund request file, whole
//   "~<crc>"   the change of that entry was not made after all

namespace veldc::door {

struct JournalEntry {
  std::string id;
  bool marked = false;  // the journal says the mark is on disk
  int value = 0;
  int32_t recordNumber = -1;
  int32_t totalBefore = 0;
  std::string callerName;
  uint16_t node = 0;  // the node of the door that wrote it; 0 when the journal does not say
};

// A purchase, a refund request or money given back, by its ledger entry.
struct JournalChange {
  enum class Kind { kPurchase, kRefund, kGiveBack };
  Kind kind = Kind::kPurchase;
  shared::LedgerEntry entry;
  uint32_t crc = 0;     // the entry image's CRC: the name later lines use
  bool done = false;    // a purchase's upgrade is in the drop file; a request is on disk
  int64_t offset = -1;  // a refund: where its bytes start in the refund request file
  std::string request;  // a refund: the bytes written there
  std::string image;    // the entry's 128 bytes
};

// One thing a journal holds, in the order written.
struct JournalEvent {
  bool isChange = false;
  JournalEntry redemption;  // when !isChange
  JournalChange change;     // when isChange
};

struct ParsedJournal {
  std::vector<JournalEvent> events;  // what is still open
  std::vector<std::string> damaged;  // lines that do not read whole, as they stand
  uint16_t node = 0;
};

// The journal's text read: what is open, and the damaged lines.
ParsedJournal ReadJournal(std::string_view text);

// One journal line as written: the body, " #", its CRC and CR LF.
std::string JournalLine(std::string_view body);

// "R0000ABC.JNL" for the process, the further names it may use when that one is taken
// (attempt 1, 2, ... put a number above the process id), and the pattern that finds
// every journal.
std::string JournalNameFor(int processId, int attempt = 0);
inline constexpr std::string_view kJournalPattern = "R???????.JNL";

class RedeemJournal {
 public:
  // Notes an ID about to be marked; the journal file is created in `dir` on the first
  // note, under a name no other journal has, and says the entry's node first. 0, or the
  // DOS code when it could not be written and synced.
  int Note(const FileOpener& opener, const std::string& dir, const JournalEntry& entry);
  // The ID of the last note is marked; then the account is to be written.
  void Marked(std::string_view id);
  // The ID of the last note was not marked.
  void Cancel(std::string_view id);

  // Notes a purchase (its entry, before the account's rewrite); 0 or the DOS code. The
  // journal then stays until Delivered.
  int NotePurchase(const FileOpener& opener, const std::string& dir, uint16_t node,
                   const shared::LedgerEntry& entry, uint32_t* crc);
  // The purchase's upgrade is in the drop file.
  void Delivered(uint32_t crc);
  // Notes a refund request about to be written at `offset` of the refund request file.
  int NoteRefund(const FileOpener& opener, const std::string& dir, uint16_t node,
                 const shared::LedgerEntry& entry, int64_t offset, std::string_view request,
                 uint32_t* crc);
  // The request is on disk, whole; 0 or the DOS code.
  int Recorded(uint32_t crc);
  // The change was not made (the account was not saved, the request was cut back).
  void Withdraw(uint32_t crc, bool awaitedDelivery);

  // The account and the ledger on disk hold every change noted: the journal is removed
  // unless a purchase still waits for the drop file.
  void Clear();
  bool Pending() const { return pending_ > 0; }
  bool AwaitsDelivery() const { return !undelivered_.empty(); }
  // The purchases whose upgrade is not yet known to be in the drop file.
  const std::vector<uint32_t>& Undelivered() const { return undelivered_; }

 private:
  int Append(const std::string& lines);
  int Open(const FileOpener& opener, const std::string& dir, uint16_t node, std::string* lines);
  int Create(const FileOpener& opener, const std::string& dir);
  void RemoveWhenDone();
  platform::File file_;
  std::string path_;
  int pending_ = 0;
  std::vector<uint32_t> undelivered_;
};

// The 128 bytes of an entry in hex, and back; false when the text is not a sound entry.
std::string EntryHex(const shared::LedgerEntry& entry);
bool EntryFromHex(std::string_view hex, shared::LedgerEntry* entry, std::string* image);

}  // namespace veldc::door
