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

// Text first, then the header that makes it a message; a failure takes back what it
// appended, so nothing of a failed save stays behind.
uint16_t EzycomArea::AppendMessage(DosFile& writer, uint32_t headers) {
  uint32_t textEnd = 0;
  if (!SeekEnd(writer, &textEnd)) return LastError();
  PutU32(hdr_ + kHdrTextOffset, textEnd);
  PutU32(hdr_ + kHdrTextLength, textLength_);
  if (!WriteWithRetry(writer, text_.get(), textLength_)) {
    uint16_t rc = LastError();
    TruncateRecords(writer, textEnd);
    return rc;
  }
  if (!SeekRecord(header_, headers) || !WriteWithRetry(header_, hdr_, 1)) {
    uint16_t rc = LastError();
    TruncateRecords(header_, headers);
    TruncateRecords(writer, textEnd);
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
  if (int sized = header_.Handle().Size(&headerBytes); sized != 0)
    rc = static_cast<uint16_t>(sized);
  auto headers = static_cast<uint32_t>(headerBytes / static_cast<int64_t>(kHeaderSize));
  // A header cut short by a kill: the message it began was never there.
  if (rc == 0 && headerBytes % static_cast<int64_t>(kHeaderSize) != 0 &&
      !TruncateRecords(header_, headers))
    rc = LastError();

  uint16_t counted = 0;
  const bool haveCount = rc == 0 && ReadCount(SharedPath(kCountFile), area_, &counted);
  bool complete = haveCount;
  if (haveCount && counted < Clamp16(headers)) complete = RepairSharedFiles(counted, headers);

  if (rc == 0) rc = AppendMessage(writer, headers);
  const bool appended = rc == 0;
  if (appended) {
    current_ = static_cast<int32_t>(headers + 1);
    loaded_ = textLength_;
    // A count that fell behind the headers is brought up to them.
    if (UpdateSharedFiles(headers + 1) && complete)
      WriteCount(SharedPath(kCountFile), area_, Clamp16(std::max<uint32_t>(counted, headers) + 1));
    if (CommitAfterSave()) {
      CommitFile(writer);
      CommitFile(header_);
    }
  }
  if (!CloseFile(writer) && rc == 0) rc = LastError();
  if (!appended) {
    textLength_ = composed;
    endsWithReturn_ = composedEnd;
  }
  return rc;
}

}  // namespace veldc::poster
