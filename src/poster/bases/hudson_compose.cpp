// Composing and saving a message.

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "poster/bases/hudson_area.h"
#include "poster/file_ops.h"
#include "poster/length_prefixed.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace hudson;
using shared::GetU16;
using shared::PutU16;

void HudsonArea::SetMsgAttr(uint8_t bit, bool on) {
  hdr_[kHdrMsgAttr] = static_cast<uint8_t>(on ? hdr_[kHdrMsgAttr] | bit : hdr_[kHdrMsgAttr] & ~bit);
}

void HudsonArea::SetNetAttr(uint8_t bit, bool on) {
  hdr_[kHdrNetAttr] = static_cast<uint8_t>(on ? hdr_[kHdrNetAttr] | bit : hdr_[kHdrNetAttr] & ~bit);
}

void HudsonArea::BeginMessage() {
  block_ = 1;
  blockChars_ = 0;
  Block(1)[0] = 0;
  std::memset(hdr_, 0, sizeof hdr_);
  echo_ = false;
  PutLengthPrefixed(hdr_ + kHdrTime, kTimeMax, "00:00");
  PutLengthPrefixed(hdr_ + kHdrDate, kDateMax, "00-00-00");
  PutLengthPrefixed(hdr_ + kHdrTo, kNameMax, "* Blank *");
  PutLengthPrefixed(hdr_ + kHdrFrom, kNameMax, "* Blank *");
  PutLengthPrefixed(hdr_ + kHdrSubject, kSubjectMax, "* Blank *");
  endsWithReturn_ = true;
  textCut_ = false;
  origPoint_ = 0;
  destPoint_ = 0;
  loadedBlocks_ = 0;
  readBlock_ = 1;
  readIndex_ = 0;
  textEnd_ = true;
}

void HudsonArea::SetDestAddress(const FidoAddress& a) {
  hdr_[kHdrDestZone] = static_cast<uint8_t>(a.Zone);
  PutU16(hdr_ + kHdrDestNet, static_cast<uint16_t>(a.Net));
  PutU16(hdr_ + kHdrDestNode, static_cast<uint16_t>(a.Node));
  destPoint_ = a.Point;
  // The header has no room for points: they travel as control lines.
  if (a.Point != 0) WriteLine("\x01TOPT " + std::to_string(a.Point));
}

void HudsonArea::SetOrigAddress(const FidoAddress& a) {
  hdr_[kHdrOrigZone] = static_cast<uint8_t>(a.Zone);
  PutU16(hdr_ + kHdrOrigNet, static_cast<uint16_t>(a.Net));
  PutU16(hdr_ + kHdrOrigNode, static_cast<uint16_t>(a.Node));
  origPoint_ = a.Point;
  if (a.Point != 0)
    WriteLine(
        "\x01"
        "FMPT " +
        std::to_string(a.Point));
}

void HudsonArea::SetFrom(std::string_view name) {
  PutLengthPrefixed(hdr_ + kHdrFrom, kNameMax, name);
}
void HudsonArea::SetTo(std::string_view name) {
  PutLengthPrefixed(hdr_ + kHdrTo, kNameMax, name);
}
void HudsonArea::SetSubject(std::string_view subject) {
  PutLengthPrefixed(hdr_ + kHdrSubject, kSubjectMax, subject);
}
void HudsonArea::SetCost(uint16_t cost) {
  PutU16(hdr_ + kHdrCost, cost);
}
void HudsonArea::SetReplyTo(int32_t number) {
  PutU16(hdr_ + kHdrReplyTo, static_cast<uint16_t>(number));
}
void HudsonArea::SetFirstReply(int32_t number) {
  PutU16(hdr_ + kHdrFirstReply, static_cast<uint16_t>(number));
}

void HudsonArea::SetDate(std::string_view date) {
  std::string d = PadLeft(date, '0', kDateMax);
  d[2] = '-';
  d[5] = '-';
  PutLengthPrefixed(hdr_ + kHdrDate, kDateMax, d);
}

void HudsonArea::SetTime(std::string_view time) {
  std::string t = PadLeft(time, '0', kTimeMax);
  t[2] = ':';
  PutLengthPrefixed(hdr_ + kHdrTime, kTimeMax, t);
}

void HudsonArea::SetLocal(bool on) {
  SetMsgAttr(kMsgLocal, on);
}
void HudsonArea::SetReceived(bool on) {
  SetMsgAttr(kMsgReceived, on);
}
void HudsonArea::SetPrivate(bool on) {
  SetMsgAttr(kMsgPrivate, on);
}
void HudsonArea::SetCrash(bool on) {
  SetNetAttr(kNetCrash, on);
}
void HudsonArea::SetKillSent(bool on) {
  SetNetAttr(kNetKillSent, on);
}
void HudsonArea::SetSent(bool on) {
  SetNetAttr(kNetSent, on);
}
void HudsonArea::SetFileAttach(bool on) {
  SetNetAttr(kNetFileAttach, on);
}
void HudsonArea::SetReceiptRequest(bool on) {
  SetNetAttr(kNetReceiptRequest, on);
}
void HudsonArea::SetAuditRequest(bool on) {
  SetNetAttr(kNetAuditRequest, on);
}
void HudsonArea::SetIsReceipt(bool on) {
  SetNetAttr(kNetIsReceipt, on);
}
void HudsonArea::SetFileRequest(bool on) {
  SetNetAttr(kNetFileRequest, on);
}
void HudsonArea::SetEcho(bool on) {
  echo_ = on;
}
void HudsonArea::SetMailType(MailType type) {
  mailType_ = type;
}

void HudsonArea::WriteChar(uint8_t c) {
  if (blockChars_ == static_cast<int>(kBlockChars)) {
    if (block_ == kTextBlocks) {  // the buffer is full: the rest is dropped
      textCut_ = true;
      return;
    }
    Block(block_)[0] = static_cast<uint8_t>(kBlockChars);
    ++block_;
    blockChars_ = 0;
  }
  if (c == 13) {
    endsWithReturn_ = true;
  } else if (c != 10 && c != 141) {
    endsWithReturn_ = false;
  }
  Block(block_)[1 + blockChars_] = c;
  ++blockChars_;
}

void HudsonArea::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void HudsonArea::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
}

uint16_t HudsonArea::AppendMessage(const FileEnds& ends) {
  uint8_t index[kIndexSize];
  PutU16(index + kIndexNumber, GetU16(hdr_ + kHdrNumber));
  index[kIndexBoard] = hdr_[kHdrBoard];
  // The unused tail of the last block is not significant; zeros keep old text out.
  std::memset(Block(block_) + 1 + blockChars_, 0, kBlockChars - static_cast<size_t>(blockChars_));
  // Text first, the index record last and the counters after all (in Save): what a
  // kill leaves is past the counted end and cut by the next writer.
  if (!WriteWithRetry(text_, textBuffer_.get(), static_cast<size_t>(block_))) return LastError();
  if (!SeekRecord(header_, ends.header) || !WriteWithRetry(header_, hdr_, 1)) return LastError();
  if (!SeekRecord(toIndex_, ends.toIndex) || !WriteWithRetry(toIndex_, hdr_ + kHdrTo, 1))
    return LastError();
  if (!SeekRecord(index_, ends.index) || !WriteWithRetry(index_, index, 1)) return LastError();
  return 0;
}

// In the reverse order of the writes: what a kill here leaves is a killed save's tail.
void HudsonArea::RollBack(const FileEnds& ends) {
  TruncateRecords(index_, ends.index);
  TruncateRecords(toIndex_, ends.toIndex);
  TruncateRecords(header_, ends.header);
  text_.Handle().Truncate(ends.textBytes);
}

uint16_t HudsonArea::Save() {
  if (!opened_) return kFileNotOpen;
  // A full buffer leaves out the closing return; that cuts none of the text written.
  const bool cut = textCut_;
  if (!endsWithReturn_) WriteChar(13);
  textCut_ = cut;
  PutU16(hdr_ + kHdrBlockCount, static_cast<uint16_t>(block_));
  Block(block_)[0] = static_cast<uint8_t>(blockChars_);

  uint8_t& attr = hdr_[kHdrMsgAttr];
  switch (mailType_) {
    case MailType::kLocal:
      attr = static_cast<uint8_t>(attr & ~(kMsgNetPending | kMsgNetmail | kMsgEchoPending));
      break;
    case MailType::kEcho:
      attr = static_cast<uint8_t>(attr & ~(kMsgNetPending | kMsgNetmail));
      if (echo_) attr |= kMsgEchoPending;
      break;
    case MailType::kNet:
      attr = static_cast<uint8_t>((attr & ~kMsgEchoPending) | kMsgNetmail);
      if (echo_) attr |= kMsgNetPending;
      break;
  }
  hdr_[kHdrBoard] = static_cast<uint8_t>(board_);

  const bool ownLock = !locked_;
  if (ownLock && !Lock()) return platform::kDosAccessDenied;
  // The counters are fresh from the file now; `before` keeps them to undo a failed save.
  // What a writer killed in the middle of its save left is cut first and damage inside
  // what was committed put right; the ends the repair leaves are where the message
  // goes, its text past every block a counted message names.
  FileEnds ends;
  uint16_t rc = RepairTail(&ends);
  const Counters before = counters_;
  // A counter at its limit refuses the message rather than wrap to 0.
  const uint32_t textStart = ends.text;
  if (rc == 0 &&
      (textStart > kMaxTextRecords || counters_.high == 0xFFFF || counters_.total == 0xFFFF ||
       counters_.boards[board_ - 1] == 0xFFFF || ends.header >= 0xFFFF))
    rc = kHudsonFull;
  bool appended = false;
  uint16_t record = static_cast<uint16_t>(ends.header);
  if (rc == 0) {
    PutU16(hdr_ + kHdrStartBlock, static_cast<uint16_t>(textStart));
    ++counters_.high;
    PutU16(hdr_ + kHdrNumber, counters_.high);
    ++counters_.total;
    ++counters_.boards[board_ - 1];
    appended = true;
    rc = SeekRecord(text_, textStart) ? AppendMessage(ends) : LastError();
  }

  std::string exportList;
  int64_t exportSizeBefore = -1;
  if (rc == 0 && echo_ && (mailType_ == MailType::kEcho || mailType_ == MailType::kNet)) {
    exportList = SideFilePath(ExportListDirectory(),
                              mailType_ == MailType::kEcho ? kEchoMailFile : kNetMailFile);
    rc = AppendExport(exportList, record, &exportSizeBefore);
  }
  // Synced before the counters that make it count, so that after a power cut the
  // counters never name a message whose records did not reach the disk: a sync that
  // fails fails the save.
  if (rc == 0 && CommitAfterSave()) {
    for (DosFile* f : {&text_, &header_, &toIndex_, &index_}) {
      if (!CommitFile(*f)) {
        rc = LastError();
        break;
      }
    }
  }
  bool countersWritten = false;
  if (rc == 0 && ownLock) {
    countersWritten = true;  // perhaps in part, when the write fails
    if (!WriteCounters() || (CommitAfterSave() && !CommitFile(info_))) rc = LastError();
  }

  if (rc != 0) {
    // Nothing of a failed save stays behind: the records appended are cut off again
    // and the counters keep their old values, so the message can be posted later
    // without a gap or a second copy. All under the lock, so that no other writer has
    // appended after them.
    counters_ = before;
    if (countersWritten) WriteCounters();
    if (appended) RollBack(ends);
    if (!exportList.empty()) CutExportList(exportList, exportSizeBefore);
    if (ownLock) ReleaseLock();
    return rc;
  }
  // The message is complete and on disk: a failed unlock does not undo it (the poster
  // would keep its text and post it twice); the lock goes with the closed file instead.
  if (ownLock) ReleaseLock();

  current_ = record;
  loadedBlocks_ = block_;
  return 0;
}

}  // namespace veldc::poster
