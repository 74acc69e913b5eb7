#include "door/redeem_journal.h"

#include <charconv>

#include "door/text_format.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/process.h"

namespace veldc::door {
namespace {

constexpr platform::OpenMode kJournalMode{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                          platform::Create::kExclusive, true};
// Names tried before the journal gives up: each one taken means a journal left behind
// (or being settled this moment) under that name.
constexpr int kJournalNames = 64;

bool TakeNumber(std::string_view* rest, int32_t* number) {
  size_t space = rest->find(' ');
  std::string_view word = rest->substr(0, space);
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *number);
  if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return false;
  rest->remove_prefix(space == std::string_view::npos ? rest->size() : space + 1);
  return true;
}

bool ParseNote(std::string_view line, JournalEntry* entry) {
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  entry->id = std::string(line.substr(0, space));
  std::string_view rest = line.substr(space + 1);
  int32_t value = 0;
  if (!TakeNumber(&rest, &value) || !TakeNumber(&rest, &entry->recordNumber) ||
      !TakeNumber(&rest, &entry->totalBefore) || rest.empty())
    return false;
  entry->value = value;
  entry->callerName = std::string(rest);
  return (value == 10 || value == 25) && entry->id.size() == 7;
}

}  // namespace

std::vector<JournalEntry> ParseJournal(std::string_view text) {
  std::vector<JournalEntry> entries;
  uint16_t node = 0;
  for (;;) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) break;  // a line the kill cut short was never acted on
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    if (line.size() < 2) continue;
    if (line[0] == 'N') {
      std::string_view digits = line.substr(1);
      uint16_t n = 0;
      auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      node = ec == std::errc() && last == digits.data() + digits.size() ? n : 0;
    } else if (line[0] == '+') {
      JournalEntry entry;
      entry.node = node;
      if (ParseNote(line.substr(1), &entry)) entries.push_back(std::move(entry));
    } else if (line[0] == '-' || line[0] == '*') {
      std::string_view id = line.substr(1);
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->id != id) continue;
        if (line[0] == '*')
          it->marked = true;
        else
          entries.erase(std::next(it).base());
        break;
      }
    }
  }
  return entries;
}

std::string JournalNameFor(int processId, int attempt) {
  // Process ids stay below 2^22 on this host; the attempt goes in the bits above.
  const unsigned id =
      (static_cast<unsigned>(processId) & 0x3FFFFFu) | (static_cast<unsigned>(attempt) << 22);
  return Format("R%07X.JNL", id & 0xFFFFFFFu);
}

int RedeemJournal::Append(const std::string& line) {
  int rc = file_.Write(line.data(), line.size());
  if (rc == 0) rc = file_.Commit();
  return rc;
}

int RedeemJournal::Create(const FileOpener& opener, const std::string& dir) {
  int rc = platform::kDosFileExists;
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

int RedeemJournal::Note(const FileOpener& opener, const std::string& dir,
                        const JournalEntry& entry) {
  std::string lines;
  if (!file_.IsOpen()) {
    int rc = Create(opener, dir);
    if (rc != 0) return rc;
    lines = Format("N%u\r\n", static_cast<unsigned>(entry.node));
  }
  lines += Format("+%s %d %ld %ld %s\r\n", entry.id.c_str(), entry.value,
                  static_cast<long>(entry.recordNumber), static_cast<long>(entry.totalBefore),
                  entry.callerName.c_str());
  int rc = Append(lines);
  if (rc == 0) ++pending_;
  return rc;
}

void RedeemJournal::Marked(std::string_view id) {
  if (!file_.IsOpen()) return;
  // Should this fail, the recovery looks at the stock file instead.
  Append("*" + std::string(id) + "\r\n");
}

void RedeemJournal::Cancel(std::string_view id) {
  if (!file_.IsOpen()) return;
  // Should this fail, the recovery finds the ID still available and does nothing.
  Append("-" + std::string(id) + "\r\n");
  if (pending_ > 0) --pending_;
}

void RedeemJournal::Clear() {
  if (!file_.IsOpen()) return;
  // Emptied first: should the removal fail, an empty journal asks for nothing.
  file_.Truncate(0);
  file_.Commit();
  platform::RemoveFile(path_);
  file_.Close();
  pending_ = 0;
}

}  // namespace veldc::door
