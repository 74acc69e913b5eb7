#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/open_retry.h"
#include "platform/file.h"

// The door's redemption journal: a small text file of its own in the door directory
// (R<7 hex digits>.JNL, from the process id), created new and held with deny-all
// sharing while it exists. Process ids come round again: a journal a killed door left
// under the same name is never taken over (the next free name is used instead), and the
// recovery settles it like any other.
// Before an ID is put into USED.ID and marked used, a line naming it, its value, the
// caller's account and the account's total before the credit is written and synced;
// once the account on disk holds the credit the journal is emptied. A door that is
// killed in between leaves the journal behind, and the next door to start on any node
// finishes the redemption (see redeem_recovery.h).
//
// Lines end with CR LF; a line cut short by a kill is ignored:
//   "N<node>"                                                     the door's node, first
//   "+<id> <value> <record number> <total before> <caller name>" an ID about to be marked
//   "*<id>"                                                       it is marked, on disk
//   "-<id>"                                                       it was not marked after all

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

// The entries still open in a journal's text, in the order written.
std::vector<JournalEntry> ParseJournal(std::string_view text);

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
  // The account on disk holds every credit noted: the journal is removed.
  void Clear();
  bool Pending() const { return pending_ > 0; }

 private:
  int Append(const std::string& line);
  int Create(const FileOpener& opener, const std::string& dir);
  platform::File file_;
  std::string path_;
  int pending_ = 0;
};

}  // namespace veldc::door
