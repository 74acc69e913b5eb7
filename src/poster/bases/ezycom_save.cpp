// Saving a message: the text and the header appended under the area's writer lock,
// then the addressee index, the export flag and the count.
//
// What a kill leaves: text without a header is never reached (the next text goes
// after it); a header cut short is cut off by the next writer before it appends; a
// message whose index, flag or count update was lost shows as a count below the
// number of headers, and the next writer completes those updates first.

#include <algorithm>
#include <memory>
#include <new>

#include "platform/dos_error.h"
#include "poster/bases/ezycom_area.h"
#include "poster/bases/ezycom_shared_files.h"
#include "poster/date_time.h"
#include "poster/length_prefixed.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace ezycom;
using shared::GetU16;
using shared::GetU32;
using shared::PutU32;

namespace {

uint16_t Clamp16(uint32_t n) {
  return static_cast<uint16_t>(std::min<uint32_t>(n, 0xFFFF));
}

}  // namespace

void EzycomArea::PackDate() {
  const uint32_t packed = PackDateTime(ParseDateAndTime(date_, time_));
  PutU32(hdr_ + kHdrWritten, packed);
  PutU32(hdr_ + kHdrReceived, packed);
}

// Where the next text goes: the true end of the text file, or past the furthest text a
// header names when the file lost bytes, so that no two messages share text. A header
// whose text would start past the file's end, or that is longer than a text can be,
// is damage a repair tool must look at; refused with 5004.
uint16_t EzycomArea::NextTextOffset(uint32_t headers, int64_t textSize, uint32_t* offset) {
  *offset = static_cast<uint32_t>(textSize);
  if (headers == 0) return 0;
  uint8_t last[kHeaderSize];
  if (!SeekRecord(header_, headers - 1) || !ReadWithRetry(header_, last, 1)) return LastError();
  if (int64_t{GetU32(last + kHdrTextOffset)} + GetU32(last + kHdrTextLength) == textSize) return 0;
  int64_t end = textSize;
  for (uint32_t start = 0; start < headers; start += kScanRecords) {
    const size_t want = std::min<size_t>(kScanRecords, headers - start);
    if (!SeekRecord(header_, start) || !ReadWithRetry(header_, scan_.get(), want))
      return LastError();
    for (size_t i = 0; i < want; ++i) {
      const uint8_t* h = scan_.get() + i * kHeaderSize;
      const int64_t from = GetU32(h + kHdrTextOffset);
      const uint32_t length = GetU32(h + kHdrTextLength);
      if (length == 0) continue;
      if (from > textSize || length > kTextMax) return kEzycomBadRange;
      end = std::max(end, from + length);
    }
  }
  *offset = static_cast<uint32_t>(end);
  return 0;
}

// Text first, then the header that makes it a message; a failure takes back what it
// appended, so nothing of a failed save stays behind.
uint16_t EzycomArea::AppendMessage(DosFile& writer, uint32_t headers, uint32_t textOffset,
                                   int64_t textSize) {
  PutU32(hdr_ + kHdrTextOffset, textOffset);
  PutU32(hdr_ + kHdrTextLength, textLength_);
  if (!SeekRecord(writer, textOffset) || !WriteWithRetry(writer, text_.get(), textLength_)) {
    uint16_t rc = LastError();
    writer.Handle().Truncate(textSize);
    return rc;
  }
  if (!SeekRecord(header_, headers) || !WriteWithRetry(header_, hdr_, 1)) {
    uint16_t rc = LastError();
    TruncateRecords(header_, headers);
    writer.Handle().Truncate(textSize);
    return rc;
  }
  return 0;
}

bool EzycomArea::AddressedAt(const uint8_t* header) const {
  return (header[kHdrMsgAttr] & (kMsgReceived | kMsgDeleted)) == 0;
}

// The updates of the shared files for one saved message; their failures never make
// the save fail. False when one failed: the message is then left uncounted, so that
// the next save makes up for what is missing.
bool EzycomArea::UpdateSharedFiles(uint32_t number) {
  bool ok = true;
  if (!MsgAttr(kMsgReceived)) {
    FastRecord r{AddresseeKey(GetLengthPrefixed(hdr_ + kHdrTo, kNameMax)),
                 static_cast<uint16_t>(area_), static_cast<uint16_t>(number)};
    ok = AppendFastRecord(SharedPath(kFastFile), r);
  }
  if (IsEcho() && !SetExportFlag(SharedPath(kExportFile), area_)) ok = false;
  return ok;
}

// Messages counted+1 to headers were saved, but their save ended before it counted
// them: they get the index records and export flags they lack. False when that did
// not work out; they stay uncounted then, for the next save to try again.
bool EzycomArea::RepairSharedFiles(uint32_t counted, uint32_t headers) {
  uint32_t first = counted + 1;
  // The index keeps 16-bit numbers: at most the last 65 536 can be told apart.
  if (headers - counted > 0x10000) first = headers - 0x10000 + 1;
  const uint32_t n = headers - first + 1;
  std::unique_ptr<uint8_t[]> present(new (std::nothrow) uint8_t[n]);
  if (!present || !FindFastRecords(SharedPath(kFastFile), area_, first, n, present.get()))
    return false;
  bool ok = true;
  bool exportFlag = false;
  for (uint32_t start = first; start <= headers; start += kScanRecords) {
    size_t got = 0;
    if (!SeekRecord(header_, start - 1) ||
        !ReadWithRetry(header_, scan_.get(), kScanRecords, &got) || got == 0)
      return false;
    for (size_t i = 0; i < got && start + i <= headers; ++i) {
      const uint8_t* h = scan_.get() + i * kHeaderSize;
      const uint32_t number = start + static_cast<uint32_t>(i);
      if (h[kHdrMsgAttr] & (kMsgEchoPending | kMsgNetPending)) exportFlag = true;
      if (!AddressedAt(h) || present[number - first]) continue;
      FastRecord r{AddresseeKey(GetLengthPrefixed(h + kHdrTo, kNameMax)),
                   static_cast<uint16_t>(area_), static_cast<uint16_t>(number)};
      if (!AppendFastRecord(SharedPath(kFastFile), r)) ok = false;
    }
  }
  if (exportFlag && !SetExportFlag(SharedPath(kExportFile), area_)) ok = false;
  return ok;
}

uint16_t EzycomArea::Save() {
  if (!opened_) return kFileNotOpen;
  if (readOnly_) return platform::kDosAccessDenied;
  // A failed save can be tried again with the same text.
  const uint32_t composed = textLength_;
  const bool composedEnd = endsWithReturn_;
  // A full buffer leaves out the closing return and NUL; that cuts none of the text
  // written.
  const bool cut = textCut_;
  if (!endsWithReturn_) WriteChar(13);
  WriteChar(0);
  textCut_ = cut;
  PackDate();

  // The area's writer lock: others may read the text file, nobody else may write it.
  // A second writer waits here for the first, about 15 seconds at most.
  DosFile writer;
  AssignFile(writer, TextPath());
  writer.SetOpenMode(0x22);
  if (!ResetWithRetry(writer, 1)) {
    // Still held by another writer (5), or the file is gone (2 and the like).
    uint16_t rc = LastError();
    textLength_ = composed;
    endsWithReturn_ = composedEnd;
    return rc != 0 ? rc : static_cast<uint16_t>(platform::kDosAccessDenied);
  }

  uint16_t rc = 0;
  int64_t headerBytes = 0;
  int64_t textSize = 0;
  if (int sized = header_.Handle().Size(&headerBytes); sized != 0)
    rc = static_cast<uint16_t>(sized);
  if (int sized = writer.Handle().Size(&textSize); rc == 0 && sized != 0)
    rc = static_cast<uint16_t>(sized);
  auto headers = static_cast<uint32_t>(headerBytes / static_cast<int64_t>(kHeaderSize));

  uint16_t counted = 0;
  const bool haveCount = rc == 0 && ReadCount(SharedPath(kCountFile), area_, &counted);
  // A header cut short: a killed save's, unless the count already counts it. Then the
  // file lost bytes of a saved message, and cutting would lose the message.
  if (rc == 0 && headerBytes % static_cast<int64_t>(kHeaderSize) != 0) {
    if (haveCount && counted == Clamp16(headers + 1)) {
      rc = kEzycomCutHeader;
    } else if (!TruncateRecords(header_, headers)) {
      rc = LastError();
    }
  }
  bool complete = haveCount;
  if (rc == 0 && haveCount && counted < Clamp16(headers))
    complete = RepairSharedFiles(counted, headers);

  uint32_t textOffset = 0;
  if (rc == 0) rc = NextTextOffset(headers, textSize, &textOffset);
  if (rc == 0) rc = AppendMessage(writer, headers, textOffset, textSize);
  // The text and the header reach the disk before anything counts the message: a sync
  // that fails takes the message back and fails the save.
  if (rc == 0 && CommitAfterSave() && (!CommitFile(writer) || !CommitFile(header_))) {
    rc = LastError();
    TruncateRecords(header_, headers);
    writer.Handle().Truncate(textSize);
  }
  const bool appended = rc == 0;
  if (appended) {
    current_ = static_cast<int32_t>(headers + 1);
    loaded_ = textLength_;
    // The count is the number of headers: one that drifted from them is put right.
    if (UpdateSharedFiles(headers + 1) && complete)
      WriteCount(SharedPath(kCountFile), area_, Clamp16(headers + 1));
  }
  // Closing lets the next writer in; the host gives the descriptor up even when it
  // reports an error. A message already synced to the disk is not undone by that (the
  // poster would keep its text and post it twice); one that was not may be lost, and
  // the save says so.
  if (!CloseFile(writer) && rc == 0 && !(appended && CommitAfterSave())) rc = LastError();
  if (!appended) {
    textLength_ = composed;
    endsWithReturn_ = composedEnd;
  }
  return rc;
}

}  // namespace veldc::poster
