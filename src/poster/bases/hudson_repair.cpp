// What a writer killed in the middle of a save leaves, what damage looks like, and how
// the next writer tells the two apart.
//
// A save appends the text blocks, then the header, the addressee record and the
// index record, then the export list entry, and writes the counters last: a message
// counts once the counters' highest number covers it. Only one save runs at a time
// (the writers' lock), so a kill leaves at most one message's records past that point:
// torn records at the ends of the files, a last header numbered past the highest
// number (or one that never got its bytes), text blocks past every counted message's
// text. Those are cut under the lock.
//
// Anything else is damage inside what was committed, and nothing committed is cut for
// it: the index and addressee files and the counters are rebuilt from the headers,
// which hold everything they derive from; a text file that lost blocks keeps what is
// left, and the next text goes past every block a header names.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/dos_error.h"
#include "poster/bases/hudson_area.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace hudson;
using shared::GetU16;
using shared::PutU16;

namespace {

uint32_t Records(int64_t bytes, size_t size) {
  return bytes <= 0 ? 0 : static_cast<uint32_t>(bytes / static_cast<int64_t>(size));
}

bool IsBlank(const uint8_t* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

uint32_t TextEndOf(const uint8_t* header) {
  return uint32_t{GetU16(header + kHdrStartBlock)} + GetU16(header + kHdrBlockCount);
}

// Every save writes at least one block, and names a board the counters have.
bool NamesItsBlocks(const uint8_t* header) {
  return GetU16(header + kHdrBlockCount) >= 1 && header[kHdrBoard] >= 1 &&
         header[kHdrBoard] <= kBoards;
}

// Counters whose board counts add up to the total and count no more than the headers.
bool CountersAddUp(const Counters& c, uint32_t headers) {
  uint32_t sum = 0;
  for (uint16_t n : c.boards) sum += n;
  return sum == c.total && c.total <= headers;
}

std::string Plural(uint32_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

bool HudsonArea::ReadHeaderAt(uint32_t record, uint8_t* header) {
  return SeekRecord(header_, record) && ReadWithRetry(header_, header, 1);
}

bool HudsonArea::TailLooksWhole(const Sizes& s) {
  if (s.header < 0 || s.toIndex < 0 || s.index < 0 || s.text < 0) return false;
  const uint32_t headers = Records(s.header, kHeaderSize);
  if (s.header % static_cast<int64_t>(kHeaderSize) != 0 ||
      s.toIndex != int64_t{headers} * static_cast<int64_t>(kToIndexSize) ||
      s.index != int64_t{headers} * static_cast<int64_t>(kIndexSize) ||
      s.text % static_cast<int64_t>(kBlockSize) != 0 || !CountersAddUp(counters_, headers))
    return false;
  if (headers == 0) return s.text == 0;
  uint8_t last[kHeaderSize];
  if (!ReadHeaderAt(headers - 1, last)) return false;
  return GetU16(last + kHdrNumber) <= counters_.high && NamesItsBlocks(last) &&
         TextEndOf(last) == Records(s.text, kBlockSize);
}

uint16_t HudsonArea::ScanHeaders(uint32_t n, Survey* s, uint8_t* index, uint8_t* toIndex) {
  constexpr uint32_t kChunk = 64;
  uint8_t buffer[kChunk * kHeaderSize];
  Counters& c = s->counters;
  c.total = 0;
  c.boards.fill(0);
  uint16_t highest = 0;
  s->textEnd = 0;
  s->rangesKnown = true;
  for (uint32_t start = 0; start < n; start += kChunk) {
    const size_t want = std::min(kChunk, n - start);
    if (!SeekRecord(header_, start) || !ReadWithRetry(header_, buffer, want)) return LastError();
    for (size_t i = 0; i < want; ++i) {
      const uint8_t* h = buffer + i * kHeaderSize;
      const uint32_t r = start + static_cast<uint32_t>(i);
      const uint16_t number = GetU16(h + kHdrNumber);
      const bool deleted = (h[kHdrMsgAttr] & kMsgDeleted) != 0;
      highest = std::max(highest, number);
      if (NamesItsBlocks(h)) {
        s->textEnd = std::max(s->textEnd, TextEndOf(h));
        if (!deleted) {
          ++c.total;
          ++c.boards[h[kHdrBoard] - 1];
        }
      } else {
        s->rangesKnown = false;
      }
      if (index != nullptr) {
        // As the reading side writes them when it marks a message.
        PutU16(index + r * kIndexSize + kIndexNumber, deleted ? kDeletedNumber : number);
        index[r * kIndexSize + kIndexBoard] = h[kHdrBoard];
      }
      if (toIndex != nullptr) {
        uint8_t* to = toIndex + r * kToIndexSize;
        std::memcpy(to, h + kHdrTo, kToIndexSize);
        const char* mark = deleted                           ? "* Deleted *"
                           : (h[kHdrMsgAttr] & kMsgReceived) ? "* Received *"
                                                             : nullptr;
        if (mark != nullptr) {
          std::memset(to, 0, kToIndexSize);
          to[0] = static_cast<uint8_t>(std::strlen(mark));
          std::memcpy(to + 1, mark, to[0]);
        }
      }
    }
  }
  c.high = std::max(c.high, highest);
  s->scanned = true;
  return 0;
}

uint16_t HudsonArea::SurveyBase(Survey* s) {
  const std::pair<DosFile*, int64_t*> files[] = {{&header_, &s->sizes.header},
                                                 {&toIndex_, &s->sizes.toIndex},
                                                 {&index_, &s->sizes.index},
                                                 {&text_, &s->sizes.text}};
  for (const auto& [file, bytes] : files)
    if (!SizeInBytes(*file, bytes)) return LastError();
  const Sizes& z = s->sizes;
  s->counters = counters_;
  s->headers = Records(z.header, kHeaderSize);
  s->committed = s->headers;
  const uint32_t indexRecords = Records(z.index, kIndexSize);
  const uint32_t toRecords = Records(z.toIndex, kToIndexSize);

  // The last header is a killed save's when the counters do not cover its number, or
  // when it never got its bytes and nothing else names it. A second one past the
  // counters means the counters themselves are wrong: then nothing is cut.
  uint8_t last[kHeaderSize];
  if (s->headers > 0) {
    if (!ReadHeaderAt(s->headers - 1, last)) return LastError();
    bool unfinished = GetU16(last + kHdrNumber) > counters_.high;
    if (!unfinished && IsBlank(last, kHeaderSize)) {
      unfinished = true;
      uint8_t index[kIndexSize];
      if (indexRecords >= s->headers) {
        if (!SeekRecord(index_, s->headers - 1) || !ReadWithRetry(index_, index, 1))
          return LastError();
        unfinished = IsBlank(index, kIndexSize);
      }
    }
    if (unfinished && s->headers >= 2) {
      uint8_t before[kHeaderSize];
      if (!ReadHeaderAt(s->headers - 2, before)) return LastError();
      if (GetU16(before + kHdrNumber) > counters_.high) {
        unfinished = false;
        s->countersWrong = true;
        s->findings.push_back("msginfo.bbs: the highest number " + std::to_string(counters_.high) +
                              " is below the numbers of the last headers");
      }
    }
    if (unfinished) --s->committed;
  }
  const uint32_t n = s->committed;

  // The derived files: records a killed save left past the committed ones are cut;
  // committed ones missing are rebuilt from the headers.
  s->rebuildIndex = indexRecords < n;
  s->rebuildToIndex = toRecords < n;
  if (s->rebuildIndex)
    s->findings.push_back("msgidx.bbs is " + Plural(n - indexRecords, "record") + " short of the " +
                          Plural(n, "header") + " in msghdr.bbs");
  if (s->rebuildToIndex)
    s->findings.push_back("msgtoidx.bbs is " + Plural(n - toRecords, "record") + " short of the " +
                          Plural(n, "header") + " in msghdr.bbs");
  if (indexRecords > s->headers)
    s->findings.push_back("msgidx.bbs holds " + Plural(indexRecords - s->headers, "record") +
                          " past the end of msghdr.bbs");
  if (toRecords > s->headers)
    s->findings.push_back("msgtoidx.bbs holds " + Plural(toRecords - s->headers, "record") +
                          " past the end of msghdr.bbs");

  // Where the committed text ends: the last header names it unless something is off.
  const uint32_t textWhole = Records(z.text, kBlockSize);
  const bool textTorn = z.text % static_cast<int64_t>(kBlockSize) != 0;
  bool scan =
      s->rebuildIndex || s->rebuildToIndex || s->countersWrong || !CountersAddUp(counters_, n);
  if (n > 0 && !scan) {
    uint8_t h[kHeaderSize];
    if (n == s->headers) {
      std::memcpy(h, last, sizeof h);
    } else if (!ReadHeaderAt(n - 1, h)) {
      return LastError();
    }
    if (NamesItsBlocks(h) && TextEndOf(h) == textWhole && !textTorn &&
        GetU16(h + kHdrNumber) <= counters_.high) {
      s->textEnd = textWhole;
    } else {
      scan = true;
    }
  }
  if (n > 0 && scan) {
    if (uint16_t rc = ScanHeaders(n, s, nullptr, nullptr); rc != 0) return rc;
    if (!(s->counters == counters_)) {
      s->countersWrong = true;
      uint32_t byBoard = 0;
      for (uint16_t count : counters_.boards) byBoard += count;
      s->findings.push_back("msginfo.bbs counts " + std::to_string(counters_.total) +
                            " messages (" + std::to_string(byBoard) +
                            " by board), the headers hold " + std::to_string(s->counters.total));
    }
    if (!s->rangesKnown)
      s->findings.push_back("msghdr.bbs holds a damaged header (no blocks or no board)");
  }
  if (n == 0 && !CountersAddUp(counters_, 0)) {
    s->counters.total = 0;
    s->counters.boards.fill(0);
    s->countersWrong = true;
    s->findings.push_back("msginfo.bbs counts " + std::to_string(counters_.total) +
                          " messages, msghdr.bbs holds none");
  }

  const int64_t committedBytes = int64_t{s->textEnd} * static_cast<int64_t>(kBlockSize);
  if (z.text > committedBytes) {
    // Past every committed range: a killed save's text. Where anything else is wrong it
    // may be a lost message's, and stays for the base's repair tool.
    if (s->rangesKnown && s->findings.empty()) s->textKeep = committedBytes;
  } else if (z.text < committedBytes) {
    s->findings.push_back(
        "msgtxt.bbs ends " +
        Plural(static_cast<uint32_t>((committedBytes - z.text + 255) / 256), "block") +
        " before the text the headers name");
  }
  const int64_t kept = s->textKeep >= 0 ? s->textKeep : z.text;
  s->textStart =
      std::max(s->textEnd, Records(kept + static_cast<int64_t>(kBlockSize) - 1, kBlockSize));
  return 0;
}

void HudsonArea::CutExportTail(const char* name, uint32_t headers) {
  const std::string path = SideFilePath(ExportListDirectory(), name);
  const int64_t size = FileSizeOf(path);
  if (size <= 0) return;
  DosFile list;
  AssignFile(list, path);
  list.SetOpenMode(0x42);
  if (!ResetWithRetry(list, kExportEntrySize)) return;
  uint32_t entries = Records(size, kExportEntrySize);
  // Only the last entries can be a killed writer's: they name cut headers.
  while (entries > 0) {
    uint8_t entry[kExportEntrySize];
    if (!SeekRecord(list, entries - 1) || !ReadWithRetry(list, entry, 1)) break;
    if (GetU16(entry) < headers) break;
    --entries;
  }
  if (int64_t{entries} * static_cast<int64_t>(kExportEntrySize) != size)
    TruncateRecords(list, entries);
  CloseFile(list);
}

uint16_t HudsonArea::ApplySurvey(const Survey& s, FileEnds* ends) {
  const uint32_t n = s.committed;
  // A header naming blocks past the text file's end that no text file can hold is not
  // one to append after.
  if (s.textEnd > kMaxTextRecords && s.textEnd > Records(s.sizes.text, kBlockSize))
    return kHudsonBadRange;
  std::unique_ptr<uint8_t[]> index, toIndex;
  if (s.rebuildIndex || s.rebuildToIndex) {
    // Everything needed is read before anything is written.
    if (s.rebuildIndex) index.reset(new (std::nothrow) uint8_t[size_t{n} * kIndexSize]);
    if (s.rebuildToIndex) toIndex.reset(new (std::nothrow) uint8_t[size_t{n} * kToIndexSize]);
    if ((s.rebuildIndex && !index) || (s.rebuildToIndex && !toIndex))
      return platform::kDosOutOfMemory;
    Survey again = s;
    if (uint16_t rc = ScanHeaders(n, &again, index.get(), toIndex.get()); rc != 0) return rc;
  }
  // Cut in the reverse order of a save's writes, so that a kill here leaves what a kill
  // in a save leaves: a header past its index records, numbered past the counters.
  struct Derived {
    DosFile* file;
    int64_t bytes;
    size_t size;
    const uint8_t* rebuilt;
  } derived[] = {{&index_, s.sizes.index, kIndexSize, index.get()},
                 {&toIndex_, s.sizes.toIndex, kToIndexSize, toIndex.get()},
                 {&header_, s.sizes.header, kHeaderSize, nullptr}};
  for (const Derived& d : derived) {
    if (d.rebuilt != nullptr && (!SeekRecord(*d.file, 0) || !WriteWithRetry(*d.file, d.rebuilt, n)))
      return LastError();
    if (d.bytes != int64_t{n} * static_cast<int64_t>(d.size) && !TruncateRecords(*d.file, n))
      return LastError();
  }
  if (s.textKeep >= 0 && s.textKeep != s.sizes.text && !TruncateRecords(text_, s.textEnd))
    return LastError();
  if (n < s.headers) {
    CutExportTail(kEchoMailFile, n);
    CutExportTail(kNetMailFile, n);
  }
  if (s.countersWrong) counters_ = s.counters;
  for (DosFile* f : {&index_, &toIndex_, &header_})
    if (!SeekRecord(*f, n)) return LastError();
  if (!SeekRecord(text_, s.textStart)) return LastError();
  *ends = {n, n, s.textStart, n, s.textKeep >= 0 ? s.textKeep : s.sizes.text};
  return 0;
}

uint16_t HudsonArea::RepairTail(FileEnds* ends) {
  // Under the writers' lock only this writer changes the sizes: each is learnt once,
  // from the open file, and the end found is where this writer's records go.
  Survey s;
  if (uint16_t rc = SurveyBase(&s); rc != 0) return rc;
  return ApplySurvey(s, ends);
}

uint16_t HudsonArea::RepairUnderLock() {
  if (!Lock()) return platform::kDosAccessDenied;
  FileEnds ends;
  uint16_t rc = RepairTail(&ends);
  // Checked before the lock goes: after it, another writer may be half way through.
  if (rc == 0 && CheckBase() != HudsonBaseState::kComplete) rc = kHudsonInconsistent;
  // The counters go back as read, or as the repair changed them.
  if (!Unlock() && rc == 0) rc = platform::kDosAccessDenied;
  return rc;
}

}  // namespace veldc::poster
