// A door's journal as a killed door, a full disk or a flipped bit may leave it: read
// into what is still open and what is set aside. A line whose check does not hold is
// never acted on, and every change read carries a sound ledger entry.
#include <cstdlib>
#include <string>

#include "door/redeem_journal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  const door::ParsedJournal journal = door::ReadJournal(fuzz::AsText(data, size));
  for (const door::JournalEvent& e : journal.events) {
    if (!e.isChange) {
      if (e.redemption.id.size() != 7 || (e.redemption.value != 10 && e.redemption.value != 25))
        std::abort();
      continue;
    }
    if (e.change.image.size() != shared::LedgerEntry::kSize) std::abort();
    if (door::EntryHex(e.change.entry).size() != 2 * shared::LedgerEntry::kSize) std::abort();
  }
  return 0;
}
