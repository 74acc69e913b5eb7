#include "importer/list_merge.h"

#include "shared/record_scan.h"
#include "shared/stock_record.h"

namespace veldc::importer {

constexpr char kEndOfText = '\x1A';
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

namespace {

class Merger {
 public:
  Merger(IdSet* known, std::string* records, ListCounts* counts,
         const std::function<void(int)>& onLine, std::string* rejected)
      : known_(known), records_(records), counts_(counts), onLine_(onLine), rejected_(rejected) {}

  // A line that is an ID and its line end, as almost every line of a list is.
  void Id(const char* seven, uint32_t number) {
    ++counts_->read;
    if (known_->InsertNumber(number)) Add(std::string_view(seven, shared::kChitIdLength));
    if (onLine_) onLine_(counts_->read);
  }

  // Any other line, with its line feed (the last may have none): false when a Ctrl-Z
  // ends the list in it.
  bool Text(std::string_view text, bool first) {
    size_t eot = text.find(kEndOfText);
    bool last = eot != std::string_view::npos;
    if (last) {
      text = text.substr(0, eot);
      if (text.empty()) return false;
    }
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (first && text.substr(0, kUtf8Mark.size()) == kUtf8Mark)
      text.remove_prefix(kUtf8Mark.size());
    // A carriage return alone ends a line too, and one before the line feed belongs to it.
    for (;;) {
      size_t cr = text.find('\r');
      Line(text.substr(0, cr));
      if (onLine_) onLine_(counts_->read);
      if (cr == std::string_view::npos || cr + 1 == text.size()) break;
      text.remove_prefix(cr + 1);
    }
    return !last;
  }

 private:
  // One line of the list without its line end.
  void Line(std::string_view line) {
    size_t end = line.find_last_not_of(" \t");
    std::string_view id =
        end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
    ++counts_->read;
    if (id.empty()) return;  // a blank line holds nothing to keep
    if (!shared::IsChitId(id)) {
      // Anything else would break the 9-byte records of the stock file; the line is
      // kept for the sysop instead.
      ++counts_->skipped;
      if (rejected_ != nullptr) {
        rejected_->append(line);
        rejected_->append("\r\n");
      }
    } else if (known_->Insert(id)) {
      Add(id);
    }
  }

  // The record of an ID is the ID and its line end.
  void Add(std::string_view id) {
    records_->append(id);
    records_->append(shared::kLineEnd);
    ++counts_->added;
  }

  IdSet* known_;
  std::string* records_;
  ListCounts* counts_;
  const std::function<void(int)>& onLine_;
  std::string* rejected_;
};

}  // namespace

int MergeList(platform::File& list, IdSet* known, std::string* records, ListCounts* counts,
              const std::function<void(int)>& onLine, std::string* rejected) {
  Merger merger(known, records, counts, onLine, rejected);
  return shared::ScanRecords<true>(
      list,
      [&merger](const char* seven, int64_t offset) {
        const int32_t number = IdSet::RecordNumber(seven);
        if (number >= 0) {
          merger.Id(seven, static_cast<uint32_t>(number));
          return true;
        }
        const size_t length = seven[shared::kChitIdLength] == '\n' ? 8 : 9;
        return merger.Text(std::string_view(seven, length), offset == 0);
      },
      [&merger](std::string_view line, int64_t offset) { return merger.Text(line, offset == 0); });
}

}  // namespace veldc::importer
