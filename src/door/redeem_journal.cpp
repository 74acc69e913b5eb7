/*
 * Keeps a door's unsettled money steps in a text file of its own, so that a later door can settle
 * what a killed one left open. Each note is a line with its own checksum, appended and committed
 * before the caller takes the step it announces; later lines mark, finish or cancel it, and
 * ReadJournal replays them into a list of events. The file is created with the first note. It is
 * removed once no note is pending and no purchase waits for delivery, two conditions that are
 * tracked apart.
 */
#include "door/redeem_journal.h"

#include <charconv>

#include "door/text_format.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "shared/record_bytes.h"
#include "shared/stock_record.h"

namespace veldc::door {
namespace {

constexpr platform::OpenMode kJournalMode{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                          platform::Create::kExclusive, true};
// Names tried before the journal gives up: each one taken means a journal left behind
// (or being settled this moment) under that name.
constexpr int kJournalNames = 64;

uint32_t TextCrc(std::string_view text) {
  return shared::LedgerCrc(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    // The cast comes before the shift because char may be signed: byte E9 would otherwise give a
    // negative index.
    hex += kDigits[static_cast<uint8_t>(c) >> 4];
    hex += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return hex;
}

bool FromHex(std::string_view hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // Both digits must be used up: "4G" stops after the 4 and is refused. An empty text passes as
    // no bytes, which is why the refund line tests its request separately.
    if (ec != std::errc() || end != hex.data() + i + 2) return false;
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

// Takes the word up to the next blank as a number and moves past both: "25 310 40 Ann Lee" yields
// 25 and leaves "310 40 Ann Lee". On failure the text is not moved on.
bool TakeNumber(std::string_view* rest, int64_t* number, int base = 10) {
  size_t space = rest->find(' ');
  std::string_view word = rest->substr(0, space);
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *number, base);
  if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return false;
  rest->remove_prefix(space == std::string_view::npos ? rest->size() : space + 1);
  return true;
}

// The name comes last because it may hold blanks: "1234567 25 310 40 Ann Lee" splits into ID,
// value 25, record 310, earlier total 40 and "Ann Lee". The entry can be partly filled when this
// returns false, so the caller must drop it then.
bool ParseNote(std::string_view line, JournalEntry* entry) {
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  entry->id = std::string(line.substr(0, space));
  std::string_view rest = line.substr(space + 1);
  int64_t value = 0, record = 0, total = 0;
  if (!TakeNumber(&rest, &value) || !TakeNumber(&rest, &record) || !TakeNumber(&rest, &total) ||
      rest.empty())
    return false;
  entry->value = static_cast<int>(value);
  entry->recordNumber = static_cast<int32_t>(record);
  entry->totalBefore = static_cast<int32_t>(total);
  entry->callerName = std::string(rest);
  return (value == 10 || value == 25) && entry->id.size() == 7 && shared::IsChitId(entry->id);
}

// The change a "!", "^" or "~" line names.
JournalChange* ChangeNamed(std::vector<JournalEvent>& events, std::string_view crcText) {
  int64_t crc = 0;
  if (crcText.size() != 8 || !TakeNumber(&crcText, &crc, 16)) return nullptr;
  // Searched from the end, so the latest change with this CRC is meant. The pointer leads into the
  // vector and holds until the vector is next changed.
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (it->isChange && it->change.crc == static_cast<uint32_t>(crc)) return &it->change;
  return nullptr;
}

// One line's body; false when it does not read whole.
bool TakeLine(std::string_view body, ParsedJournal* journal) {
  std::vector<JournalEvent>& events = journal->events;
  // The body must not be empty; ReadJournal sees to that by refusing a checksum mark at position
  // 0.
  const char kind = body[0];
  std::string_view rest = body.substr(1);
  switch (kind) {
    case 'N': {
      int64_t node = 0;
      if (!TakeNumber(&rest, &node) || node < 0 || node > 65535) return false;
      journal->node = static_cast<uint16_t>(node);
      return true;
    }
    case '+': {
      JournalEvent e;
      e.redemption.node = journal->node;
      if (!ParseNote(rest, &e.redemption)) return false;
      events.push_back(std::move(e));
      return true;
    }
    case '*':
    case '-':
      // The latest note of the ID is meant. A reverse iterator's base() lies one element further
      // on, hence next() before erasing; the return must follow at once, as the erase invalidates
      // the iterator.
      for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->isChange || it->redemption.id != rest) continue;
        if (kind == '*')
          it->redemption.marked = true;
        else
          events.erase(std::next(it).base());
        return true;
      }
      return false;
    case '$':
    case '&':
    case '<': {
      JournalEvent e;
      e.isChange = true;
      JournalChange& c = e.change;
      c.kind = kind == '$'   ? JournalChange::Kind::kPurchase
               : kind == '&' ? JournalChange::Kind::kRefund
                             : JournalChange::Kind::kGiveBack;
      const size_t space = rest.find(' ');
      if (!EntryFromHex(rest.substr(0, space), &c.entry, &c.image)) return false;
      // These four bytes of the entry are the name by which the later "!", "^" and "~" lines refer
      // to the change.
      c.crc = shared::GetU32(reinterpret_cast<const uint8_t*>(c.image.data()) + 124);
      if (c.kind == JournalChange::Kind::kRefund) {
        // A refund line goes on with an offset and the request's bytes in hex; the other two kinds
        // must end after the entry.
        if (space == std::string_view::npos) return false;
        rest.remove_prefix(space + 1);
        if (!TakeNumber(&rest, &c.offset) || c.offset < 0 || !FromHex(rest, &c.request) ||
            c.request.empty())
          return false;
      } else if (space != std::string_view::npos) {
        return false;
      }
      events.push_back(std::move(e));
      return true;
    }
    case '!':
    case '^':
    case '~': {
      JournalChange* c = ChangeNamed(events, rest);
      if (c == nullptr) return false;
      if (kind != '~') {
        c->done = true;
        return true;
      }
      // Compared by address, not by CRC, so that one change goes even if another carries the same
      // CRC.
      std::erase_if(events, [c](const JournalEvent& e) { return e.isChange && &e.change == c; });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::string EntryHex(const shared::LedgerEntry& entry) {
  const auto image = entry.Encode();
  return Hex(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

bool EntryFromHex(std::string_view hex, shared::LedgerEntry* entry, std::string* image) {
  if (hex.size() != 2 * shared::LedgerEntry::kSize || !FromHex(hex, image)) return false;
  return shared::LedgerEntry::Decode(
             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image->data()),
                                      image->size()),
             entry) == shared::LedgerEntry::DecodeResult::kOk;
}

std::string JournalLine(std::string_view body) {
  // The checksum covers the body alone, without the " #" and the line end, and ReadJournal must
  // cut the line at the same place.
  return std::string(body) + Format(" #%08X\r\n", static_cast<unsigned>(TextCrc(body)));
}

ParsedJournal ReadJournal(std::string_view text) {
  ParsedJournal journal;
  for (;;) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) break;  // a line the kill cut short was never acted on
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    if (line.empty()) continue;
    // The line's own check first: a flipped bit anywhere makes it damage, never a
    // different ID, amount or caller.
    const size_t mark = line.rfind(" #");
    int64_t crc = 0;
    std::string_view crcText = mark == std::string_view::npos ? "" : line.substr(mark + 2);
    // The mark is the last " #" in the line, since a caller's name may contain one too. A line
    // that fails here or in TakeLine is set aside as damaged, and reading goes on with the next.
    const bool whole = mark != std::string_view::npos && mark > 0 && crcText.size() == 8 &&
                       TakeNumber(&crcText, &crc, 16) &&
                       static_cast<uint32_t>(crc) == TextCrc(line.substr(0, mark));
    if (!whole || !TakeLine(line.substr(0, mark), &journal)) journal.damaged.emplace_back(line);
  }
  return journal;
}

std::string JournalNameFor(int processId, int attempt) {
  // Process ids stay below 2^22 on this host; the attempt goes in the bits above.
  const unsigned id =
      (static_cast<unsigned>(processId) & 0x3FFFFFu) | (static_cast<unsigned>(attempt) << 22);
  // Seven hex digits hold 28 bits, 22 for the process and 6 for the attempt, which just fits the
  // 64 names tried. Process 4660 gives R0001234.JNL first and R0401234.JNL on attempt 1.
  return Format("R%07X.JNL", id & 0xFFFFFFFu);
}

int RedeemJournal::Append(const std::string& lines) {
  int rc = file_.Write(lines.data(), lines.size());
  // Committed line by line, because callers spend an ID or save an account on the strength of a
  // zero returned here.
  if (rc == 0) rc = file_.Commit();
  return rc;
}

int RedeemJournal::Create(const FileOpener& opener, const std::string& dir) {
  int rc = platform::kDosFileExists;
  // Exclusive creation reports a taken name as an existing file, and that alone leads to the next
  // name; any other error ends the search.
  for (int attempt = 0; attempt < kJournalNames && rc == platform::kDosFileExists; ++attempt) {
    const std::string path =
        platform::WithTrailingSeparator(dir) + JournalNameFor(platform::ProcessId(), attempt);
    // Another door's recovery may take a journal it finds unheld and remove it: the
    // name must still lead to the file once it is held.
    rc = OpenStillNamed(opener, path, kJournalMode, &file_);
    if (rc == 0) path_ = path;
  }
  return rc;
}

int RedeemJournal::Open(const FileOpener& opener, const std::string& dir, uint16_t node,
                        std::string* lines) {
  if (file_.IsOpen()) return 0;
  int rc = Create(opener, dir);
  // The node line is handed back rather than written, so that it goes out in one write with the
  // first note. ReadJournal gives its number to the redemptions that follow.
  if (rc == 0) *lines = JournalLine(Format("N%u", static_cast<unsigned>(node)));
  return rc;
}

int RedeemJournal::Note(const FileOpener& opener, const std::string& dir,
                        const JournalEntry& entry) {
  std::string lines;
  if (int rc = Open(opener, dir, entry.node, &lines); rc != 0) return rc;
  lines += JournalLine(Format("+%s %d %ld %ld %s", entry.id.c_str(), entry.value,
                              static_cast<long>(entry.recordNumber),
                              static_cast<long>(entry.totalBefore), entry.callerName.c_str()));
  int rc = Append(lines);
  // Counted once the line is on disk; after an error the caller must not spend the ID.
  if (rc == 0) ++pending_;
  return rc;
}

void RedeemJournal::Marked(std::string_view id) {
  // The note stays pending: the ID is now spent, but the account has yet to be saved with its
  // credit.
  if (!file_.IsOpen()) return;
  // Should this fail, the recovery looks at the stock file instead.
  Append(JournalLine("*" + std::string(id)));
}

void RedeemJournal::Cancel(std::string_view id) {
  if (!file_.IsOpen()) return;
  // Should this fail, the recovery finds the ID still available and does nothing.
  Append(JournalLine("-" + std::string(id)));
  // The file stays even when the count reaches zero, ready for the next ID; Clear, Delivered or
  // Withdraw removes it.
  if (pending_ > 0) --pending_;
}

int RedeemJournal::NotePurchase(const FileOpener& opener, const std::string& dir, uint16_t node,
                                const shared::LedgerEntry& entry, uint32_t* crc) {
  std::string lines;
  if (int rc = Open(opener, dir, node, &lines); rc != 0) return rc;
  lines += JournalLine("$" + EntryHex(entry));
  int rc = Append(lines);
  if (rc != 0) return rc;
  const auto image = entry.Encode();
  *crc = shared::GetU32(image.data() + 124);
  ++pending_;
  // A purchase is held twice, as pending until the account is settled and as undelivered until the
  // drop file has it, so neither step alone can remove the journal.
  undelivered_.push_back(*crc);
  return 0;
}

void RedeemJournal::Delivered(uint32_t crc) {
  if (!file_.IsOpen()) return;
  // Should this fail, the next door gives the money back: the upgrade may have landed.
  if (Append(JournalLine(Format("!%08X", static_cast<unsigned>(crc)))) != 0) return;
  std::erase(undelivered_, crc);
  RemoveWhenDone();
}

int RedeemJournal::NoteRefund(const FileOpener& opener, const std::string& dir, uint16_t node,
                              const shared::LedgerEntry& entry, int64_t offset,
                              std::string_view request, uint32_t* crc) {
  std::string lines;
  if (int rc = Open(opener, dir, node, &lines); rc != 0) return rc;
  lines += JournalLine("&" + EntryHex(entry) + " " + std::to_string(offset) + " " + Hex(request));
  int rc = Append(lines);
  if (rc != 0) return rc;
  const auto image = entry.Encode();
  *crc = shared::GetU32(image.data() + 124);
  // A refund has nothing to deliver to the drop file, so it is counted as pending alone.
  ++pending_;
  return 0;
}

int RedeemJournal::Recorded(uint32_t crc) {
  if (!file_.IsOpen()) return platform::kDosBadHandle;
  return Append(JournalLine(Format("^%08X", static_cast<unsigned>(crc))));
}

void RedeemJournal::Withdraw(uint32_t crc, bool awaitedDelivery) {
  if (!file_.IsOpen()) return;
  Append(JournalLine(Format("~%08X", static_cast<unsigned>(crc))));
  if (pending_ > 0) --pending_;
  // True for purchases, as NotePurchase listed them as undelivered; a CRC left in that list would
  // keep the file from being removed.
  if (awaitedDelivery) std::erase(undelivered_, crc);
  RemoveWhenDone();
}

void RedeemJournal::Clear() {
  // Undelivered purchases are left alone: with one still waiting, the count is 0 but the file
  // stays until Delivered or Withdraw takes it off the list.
  pending_ = 0;
  RemoveWhenDone();
}

void RedeemJournal::RemoveWhenDone() {
  if (!file_.IsOpen() || pending_ > 0 || !undelivered_.empty()) return;
  // Emptied first: should the removal fail, an empty journal asks for nothing.
  file_.Truncate(0);
  file_.Commit();
  // Removed before it is closed, so that the deny-all hold lasts until the name is gone. The next
  // note then starts a new file.
  platform::RemoveFile(path_);
  file_.Close();
}

}  // namespace veldc::door
