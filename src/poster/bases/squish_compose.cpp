// Composing and saving a message.

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "poster/bases/squish_area.h"
#include "poster/date_time.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace squish;
using shared::GetU32;
using shared::PutU16;
using shared::PutU32;

namespace {

std::string Part(const std::string& text, size_t from, size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

void PutAddress(uint8_t* p, const FidoAddress& a) {
  PutU16(p, static_cast<uint16_t>(a.Zone));
  PutU16(p + 2, static_cast<uint16_t>(a.Net));
  PutU16(p + 4, static_cast<uint16_t>(a.Node));
  PutU16(p + 6, static_cast<uint16_t>(a.Point));
}

// The DOS packed stamp (date high) as the message header keeps it: date word first.
void PutStamp(uint8_t* p, uint32_t packed) {
  PutU16(p, static_cast<uint16_t>(packed >> 16));
  PutU16(p + 2, static_cast<uint16_t>(packed & 0xFFFF));
}

}  // namespace

void SquishArea::BeginMessage() {
  std::memset(xmsg_, 0, kMessageHeaderSize);
  std::memset(frameImage_, 0, kFrameHeaderBytes);
  frame_ = FrameHeader{};
  textLength_ = 0;
  textCut_ = false;
  date_.clear();
  time_.clear();
  textPosition_ = 0;
  textEnd_ = true;
}

void SquishArea::SetAttribute(uint32_t bits, bool on) {
  uint32_t attr = GetU32(xmsg_ + kMhAttr);
  attr = on ? attr | bits : attr & ~bits;
  PutU32(xmsg_ + kMhAttr, attr);
}

void SquishArea::SetFrom(std::string_view name) {
  StringToChars(name, kNameStored, xmsg_ + kMhFrom);
}
void SquishArea::SetTo(std::string_view name) {
  StringToChars(name, kNameStored, xmsg_ + kMhTo);
}
void SquishArea::SetSubject(std::string_view subject) {
  StringToChars(subject, kSubjectSize, xmsg_ + kMhSubject);
}
void SquishArea::SetOrigAddress(const FidoAddress& address) {
  PutAddress(xmsg_ + kMhOrig, address);
}
void SquishArea::SetDestAddress(const FidoAddress& address) {
  PutAddress(xmsg_ + kMhDest, address);
}
void SquishArea::SetReplyTo(int32_t number) {
  PutU32(xmsg_ + kMhReplyTo, static_cast<uint32_t>(number));
}
void SquishArea::SetFirstReply(int32_t number) {
  PutU32(xmsg_ + kMhReplies, static_cast<uint32_t>(number));
}
void SquishArea::SetDate(std::string_view date) {
  date_ = CutTo(date, 8);
}
void SquishArea::SetTime(std::string_view time) {
  time_ = CutTo(time, 8);
}
void SquishArea::SetLocal(bool on) {
  SetAttribute(kAttrLocal, on);
}
void SquishArea::SetReceived(bool on) {
  SetAttribute(kAttrReceived, on);
}
void SquishArea::SetPrivate(bool on) {
  SetAttribute(kAttrPrivate, on);
}
void SquishArea::SetCrash(bool on) {
  SetAttribute(kAttrCrash, on);
}
void SquishArea::SetKillSent(bool on) {
  SetAttribute(kAttrKillSent, on);
}
void SquishArea::SetSent(bool on) {
  SetAttribute(kAttrSent, on);
}
void SquishArea::SetFileAttach(bool on) {
  SetAttribute(kAttrFileAttach, on);
}
void SquishArea::SetReceiptRequest(bool on) {
  SetAttribute(kAttrReceiptRequest, on);
}
void SquishArea::SetAuditRequest(bool on) {
  SetAttribute(kAttrAuditRequest, on);
}
void SquishArea::SetIsReceipt(bool on) {
  SetAttribute(kAttrIsReceipt, on);
}
void SquishArea::SetFileRequest(bool on) {
  SetAttribute(kAttrFileRequest, on);
}
// Echo means "to be exported": the scanned bit says it was already.
void SquishArea::SetEcho(bool on) {
  SetAttribute(kAttrScanned, !on);
}
void SquishArea::SetMailType(MailType) {}

void SquishArea::WriteChar(uint8_t c) {
  if (textLength_ >= kMaxText) {  // the buffer is full: the rest is dropped
    textCut_ = true;
    return;
  }
  text_[textLength_++] = c;
}

void SquishArea::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void SquishArea::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
}

void SquishArea::FillDates() {
  const DateTime t = ParseDateAndTime(date_, time_);
  const std::string textDate = FormatDateTime(t, "DD NNN YY  ") + Part(time_, 0, 5) + ":00";
  StringToChars(textDate, kTextDateSize, xmsg_ + kMhTextDate);
  PutStamp(xmsg_ + kMhDateWritten, PackDateTime(t));
  PutStamp(xmsg_ + kMhDateArrived, CurrentDateTime());
}

uint16_t SquishArea::WriteMessageHeader(uint32_t offset) {
  return WriteAt(offset + FrameHeaderSize(), xmsg_, kMessageHeaderSize);
}

uint32_t SquishArea::FinalCount(uint32_t count) const {
  const BaseHeader& h = header_;
  if (h.maxMsgs > 0 && h.maxMsgs > h.keepMsgs && count > h.maxMsgs) return h.maxMsgs;
  return count;
}

uint16_t SquishArea::Save() {
  if (!dataOpen_ || !indexOpen_) return Fail(kFileNotOpen);
  FillDates();
  unlockError_ = 0;
  const bool ownLock = !locked_;
  if (ownLock && !Lock()) return Fail(platform::kDosAccessDenied);
  uint16_t rc = lockError_ != 0 ? lockError_ : SaveLocked();
  // Everything went out before the release; once the message is in, a failed release
  // must not make the caller post it again (UnlockError tells).
  if (ownLock) Unlock();
  if (rc != 0) lastError_ = rc;
  return rc;
}

// Under the lock, with a base that holds together. The writes, in order:
//  1. a reused free frame leaves the free chain (its neighbours first, then the
//     base header where it was the head or the tail);
//  2. the new frame, header, message header and text, in one write where no one
//     looks: past the end of frames, or in the frame just taken out of the free chain;
//  3. the last frame's next link to it;
//  4. for each message the maximum purges, its neighbours linked to each other;
//  5. the base header: the commit;
//  6. the index, from the first entry that changed, in one write;
//  7. each purged frame onto the free chain: its header, the old tail's link, the
//     base header.
// A failure before 5 is undone: the last frame's link is cut again and the header
// on disk keeps the old values. After 5 the message is saved.
uint16_t SquishArea::SaveLocked() {
  if (!index_) return kSquishNoIndexMemory;
  BaseHeader& h = header_;
  // The index file's entries are counted in 32 bits of bytes.
  if (uint64_t{FinalCount(h.numMsgs + 1)} * kIndexEntrySize > UINT32_MAX) return kSquishIndexFull;
  // Message numbers go out as positive 32-bit numbers.
  if (h.nextUid == 0 || h.nextUid > uint32_t{INT32_MAX}) return kSquishNoNumber;
  uint16_t rc = GrowIndex(count_ + 1);
  if (rc != 0) return rc;

  const uint32_t fh = FrameHeaderSize();
  const size_t stored = textLength_ < kMaxText ? textLength_ + 1 : textLength_;
  const uint32_t needed = static_cast<uint32_t>(kMessageHeaderSize + stored);
  uint32_t offset = 0;
  uint32_t frameLength = needed;
  bool reused = false;
  rc = TakeFreeFrame(needed, &offset, &frameLength, &reused);
  if (rc != 0) return rc;
  if (!reused) {
    offset = h.endFrame;
    if (uint64_t{offset} + fh + needed > UINT32_MAX) return kSquishDataFull;
  }

  frame_ = FrameHeader{};
  frame_.prev = h.lastFrame;
  frame_.frameLength = frameLength;
  frame_.messageLength = needed;
  frame_.Encode(frameImage_);
  if (textLength_ < kMaxText) text_[textLength_] = 0;
  if (fh == kFrameHeaderBytes) {
    rc = WriteAt(offset, frameImage_, kFrameHeaderBytes + needed);
  } else {
    uint8_t gap[64] = {};
    rc = WriteAt(offset, frameImage_, kFrameHeaderBytes);
    for (uint32_t at = kFrameHeaderBytes; rc == 0 && at < fh; at += sizeof gap)
      rc = WriteAt(offset + at, gap, std::min<size_t>(sizeof gap, fh - at));
    if (rc == 0) rc = WriteAt(offset + fh, xmsg_, needed);
  }
  if (rc != 0) return rc;
  if (!reused) dataSize_ = std::max(dataSize_, offset + fh + needed);

  const BaseHeader before = h;
  const uint32_t last = h.lastFrame;
  FrameHeader lastFrame;
  if (last != 0) {
    rc = ReadValidFrame(last, kFrameMessage, &lastFrame);
    if (rc != 0) return rc;
    lastFrame.next = offset;
    if ((rc = WriteFrameHeader(last, lastFrame)) != 0) {
      lastFrame.next = 0;
      WriteFrameHeader(last, lastFrame);
      return rc;
    }
  }

  IndexEntry entry;
  entry.offset = offset;
  entry.uid = h.nextUid;
  entry.hash = SquishHash(CharsToString(xmsg_ + kMhTo, kNameStored));
  ++h.numMsgs;
  if (h.firstFrame == 0) h.firstFrame = offset;
  h.lastFrame = offset;
  if (!reused) h.endFrame = offset + fh + needed;
  ++h.nextUid;
  h.highMsg = h.numMsgs;
  index_[count_++] = entry;
  uint32_t firstChanged = count_ - 1;

  std::vector<Removal> purged;
  rc = Purge(&purged);
  if (!purged.empty()) firstChanged = std::min(firstChanged, purged.front().place);
  if (rc == 0) rc = WriteBaseHeader();
  if (rc != 0) {
    // Not committed: the purged messages go back between their neighbours and the
    // chain ends at the old last frame again.
    for (auto r = purged.rbegin(); r != purged.rend(); ++r) {
      if (r->frame.prev != 0) LinkFrames(r->frame.prev, r->offset);
      if (r->frame.next != 0) LinkFrames(r->offset, r->frame.next);
    }
    h = before;
    WriteBaseHeader();
    if (last != 0) {
      lastFrame.next = 0;
      WriteFrameHeader(last, lastFrame);
    }
    LoadIndex();
    return rc;
  }
  // Saved. An index or free chain that could not be written is put right by the
  // next writer's checks.
  if (WriteIndexFrom(firstChanged) == 0) {
    for (const Removal& r : purged) {
      if (AppendToFreeChain(r.offset) != 0) break;
    }
  }
  current_ = count_ - 1;
  currentUid_ = entry.uid;
  found_ = true;
  return 0;
}

// ---- free frames ----

void SquishArea::DropFromCache(uint32_t offset) {
  for (size_t i = 0; i < cacheCount_; ++i)
    if (cache_[i].offset == offset) cache_[i] = CachedFrame{};
}

void SquishArea::AddToCache(uint32_t offset, uint32_t length) {
  if (!cacheValid_) return;  // built afresh from the chain when next needed
  for (size_t i = 0; i < cacheCount_; ++i) {
    if (cache_[i].offset == 0) {
      cache_[i] = {offset, length};
      return;
    }
  }
  if (cacheCount_ < kFreeCacheSize) cache_[cacheCount_++] = {offset, length};
}

uint16_t SquishArea::TakeFreeFrame(uint32_t needed, uint32_t* offset, uint32_t* frameLength,
                                   bool* reused) {
  *reused = false;
  if (header_.firstFree == 0) return 0;
  if (!cacheValid_) {
    uint16_t rc = BuildFreeCache();
    if (rc != 0) return rc;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    size_t best = kFreeCacheSize;
    for (size_t i = 0; i < cacheCount_; ++i) {
      const CachedFrame& c = cache_[i];
      if (c.offset != 0 && c.length > needed &&
          (best == kFreeCacheSize || c.length < cache_[best].length))
        best = i;
    }
    if (best == kFreeCacheSize) return 0;
    const CachedFrame chosen = cache_[best];
    uint16_t rc = UnlinkFree(chosen.offset);
    if (rc == 0) {
      DropFromCache(chosen.offset);
      *offset = chosen.offset;
      *frameLength = chosen.length;
      *reused = true;
      return 0;
    }
    if (rc != kSquishDamaged) return rc;
    // The chain around it does not hold together: put it right and choose again.
    if ((rc = RepairBase()) != 0) return rc;
    if ((rc = BuildFreeCache()) != 0) return rc;
  }
  return 0;
}

// Takes a free frame out of the free chain. The forward link that skips it is
// written before the back link, and the base header before the frame that becomes
// the new tail, so that a writer that dies in between leaves a chain the checks
// recognise; the frame itself is left out of both chains until it is reused.
uint16_t SquishArea::UnlinkFree(uint32_t offset) {
  BaseHeader& h = header_;
  FrameHeader z, a, b;
  uint16_t rc = ReadValidFrame(offset, kFrameFree, &z);
  if (rc != 0) return rc;
  if (z.prev != 0) {
    if ((rc = ReadValidFrame(z.prev, kFrameFree, &a)) != 0) return rc;
    if (a.next != offset) return kSquishDamaged;
  } else if (h.firstFree != offset) {
    return kSquishDamaged;
  }
  if (z.next != 0) {
    if ((rc = ReadValidFrame(z.next, kFrameFree, &b)) != 0) return rc;
    if (b.prev != offset) return kSquishDamaged;
  } else if (h.lastFree != offset) {
    return kSquishDamaged;
  }
  if (z.prev != 0 && z.next != 0) {
    a.next = z.next;
    if ((rc = WriteFrameHeader(z.prev, a)) != 0) return rc;
    b.prev = z.prev;
    return WriteFrameHeader(z.next, b);
  }
  if (z.prev == 0) h.firstFree = z.next;
  if (z.next == 0) h.lastFree = z.prev;
  if ((rc = WriteBaseHeader()) != 0) return rc;
  if (z.next != 0) {
    b.prev = 0;
    return WriteFrameHeader(z.next, b);
  }
  if (z.prev != 0) {
    a.next = 0;
    return WriteFrameHeader(z.prev, a);
  }
  return 0;
}

}  // namespace veldc::poster
