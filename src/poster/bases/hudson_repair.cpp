// What a writer killed in the middle of a save leaves, and how the next one cuts it.
//
// A save appends the text blocks, then the header, the addressee record and the
// index record, then the export list entry, and writes the counters last: a message
// counts once the counters' highest number covers it. A kill before that leaves
// records at the ends of the files that are recognisable: whole or torn records past
// the shortest of MSGHDR, MSGTOIDX and MSGIDX, a header numbered above the highest
// number, text blocks past the end of the last counted message's text. Under the
// writers' lock the next writer cuts every file back to what the counters account
// for, so that no number is used twice and no two headers share text.

#include <algorithm>

#include "platform/dos_error.h"
#include "poster/bases/hudson_area.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace hudson;
using shared::GetU16;

namespace {

uint32_t Records(int64_t bytes, size_t size) {
  return bytes <= 0 ? 0 : static_cast<uint32_t>(bytes / static_cast<int64_t>(size));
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
      s.text % static_cast<int64_t>(kBlockSize) != 0)
    return false;
  if (headers == 0) return s.text == 0;
  uint8_t last[kHeaderSize];
  if (!ReadHeaderAt(headers - 1, last)) return false;
  return GetU16(last + kHdrNumber) <= counters_.high &&
         uint32_t{GetU16(last + kHdrStartBlock)} + GetU16(last + kHdrBlockCount) ==
             Records(s.text, kBlockSize);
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

uint16_t HudsonArea::RepairTail(FileEnds* ends) {
  // Under the writers' lock only this writer changes the sizes: each is learnt once,
  // from the open file, and the end found is where this writer's records go.
  Sizes s;
  const std::pair<DosFile*, int64_t*> files[] = {
      {&header_, &s.header}, {&toIndex_, &s.toIndex}, {&index_, &s.index}, {&text_, &s.text}};
  for (const auto& [file, bytes] : files)
    if (!SeekEndBytes(*file, bytes)) return LastError();
  const uint32_t headerRecords = Records(s.header, kHeaderSize);
  const uint32_t textRecords = Records(s.text, kBlockSize);
  uint32_t kept =
      std::min({headerRecords, Records(s.toIndex, kToIndexSize), Records(s.index, kIndexSize)});
  uint8_t hdr[kHeaderSize];
  while (kept > 0) {
    if (!ReadHeaderAt(kept - 1, hdr)) return LastError();
    // Numbered past the counters: its save never finished.
    if (GetU16(hdr + kHdrNumber) > counters_.high) {
      --kept;
      continue;
    }
    break;
  }
  // The text the kept headers use ends at the furthest block any of them names.
  uint32_t textEnd = 0;
  if (kept > 0) {
    textEnd = uint32_t{GetU16(hdr + kHdrStartBlock)} + GetU16(hdr + kHdrBlockCount);
    if (textEnd != textRecords) {
      for (uint32_t r = 0; r + 1 < kept; ++r) {
        uint8_t other[kHeaderSize];
        if (!ReadHeaderAt(r, other)) return LastError();
        textEnd = std::max(
            textEnd, uint32_t{GetU16(other + kHdrStartBlock)} + GetU16(other + kHdrBlockCount));
      }
    }
  }
  struct Cut {
    DosFile* file;
    int64_t bytes;
    size_t size;
    uint32_t records;
  } cuts[] = {{&index_, s.index, kIndexSize, kept},
              {&toIndex_, s.toIndex, kToIndexSize, kept},
              {&header_, s.header, kHeaderSize, kept},
              {&text_, s.text, kBlockSize, std::min(textEnd, textRecords)}};
  for (const Cut& c : cuts) {
    if (c.bytes != int64_t{c.records} * static_cast<int64_t>(c.size) &&
        !TruncateRecords(*c.file, c.records))
      return LastError();
    // The headers read above moved MSGHDR.BBS away from its end.
    if (!SeekRecord(*c.file, c.records)) return LastError();
  }
  *ends = {kept, kept, cuts[3].records, kept};
  if (kept < headerRecords) {
    CutExportTail(kEchoMailFile, kept);
    CutExportTail(kNetMailFile, kept);
  }
  // A counted message whose text was cut short (a damaged tail) keeps its number and
  // what is left of its text; the next text starts after the blocks it names.
  countedTextEnd_ = textEnd;
  return 0;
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
