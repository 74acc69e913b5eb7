// Reading, searching, rewriting and deleting stored messages, and last-read numbers.

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "poster/bases/squish_area.h"
#include "poster/date_time.h"
#include "poster/file_ops.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace squish;
using shared::GetU16;
using shared::GetU32;
using shared::PutU32;

namespace {

// Four 16-bit words in a row: zone, net, node, point. Each is taken as signed, so a stored 0xFFFF
// comes out as -1.
void GetAddress(const uint8_t* p, FidoAddress& a) {
  a.Zone = static_cast<int16_t>(GetU16(p));
  a.Net = static_cast<int16_t>(GetU16(p + 2));
  a.Node = static_cast<int16_t>(GetU16(p + 4));
  a.Point = static_cast<int16_t>(GetU16(p + 6));
}

// The message header keeps the date word first.
uint32_t GetStamp(const uint8_t* p) {
  // The first word becomes the high half: words 0x5A21 and 0x6000 give 0x5A216000.
  return (uint32_t{GetU16(p)} << 16) | GetU16(p + 2);
}

// Where a user's number lies in the last-read file; false when out of reach.
bool LastReadOffset(int32_t user, uint32_t* offset) {
  if (user < 0) return false;
  // Four bytes a user, so user 10 lies at offset 40. The product is formed in 64 bits, where it
  // cannot wrap.
  const uint64_t at = uint64_t{static_cast<uint32_t>(user)} * 4;
  // The end of the record must fit in 32 bits too, since SetLastRead adds 4 to the offset. User
  // 1073741822 is the last one accepted; the next would end at exactly 2^32.
  if (at + 4 > UINT32_MAX) return false;
  *offset = static_cast<uint32_t>(at);
  return true;
}

}  // namespace

// The flag getters look only at the header held in xmsg_. ReadHeader zeroes it when it fails, and
// every bit then reads as clear.
bool SquishArea::Attr(uint32_t bit) const {
  return (GetU32(xmsg_ + kMhAttr) & bit) != 0;
}

std::string SquishArea::GetFrom() {
  return CharsToString(xmsg_ + kMhFrom, kNameSize);
}
std::string SquishArea::GetTo() {
  return CharsToString(xmsg_ + kMhTo, kNameSize);
}
std::string SquishArea::GetSubject() {
  return CharsToString(xmsg_ + kMhSubject, kSubjectSize);
}
std::string SquishArea::GetDate() {
  return DateText(GetStamp(xmsg_ + kMhDateWritten));
}
std::string SquishArea::GetTime() {
  return TimeText(GetStamp(xmsg_ + kMhDateWritten));
}
int32_t SquishArea::GetReplyTo() {
  return static_cast<int32_t>(GetU32(xmsg_ + kMhReplyTo));
}
int32_t SquishArea::GetFirstReply() {
  return static_cast<int32_t>(GetU32(xmsg_ + kMhReplies));
}
void SquishArea::GetOrigAddress(FidoAddress& address) {
  GetAddress(xmsg_ + kMhOrig, address);
}
void SquishArea::GetDestAddress(FidoAddress& address) {
  GetAddress(xmsg_ + kMhDest, address);
}
bool SquishArea::IsLocal() {
  return Attr(kAttrLocal);
}
bool SquishArea::IsCrash() {
  return Attr(kAttrCrash);
}
bool SquishArea::IsKillSent() {
  return Attr(kAttrKillSent);
}
bool SquishArea::IsSent() {
  return Attr(kAttrSent);
}
bool SquishArea::IsFileAttach() {
  return Attr(kAttrFileAttach);
}
bool SquishArea::IsReceiptRequest() {
  return Attr(kAttrReceiptRequest);
}
bool SquishArea::IsAuditRequest() {
  return Attr(kAttrAuditRequest);
}
bool SquishArea::IsReceipt() {
  return Attr(kAttrIsReceipt);
}
bool SquishArea::IsFileRequest() {
  return Attr(kAttrFileRequest);
}
bool SquishArea::IsReceived() {
  return Attr(kAttrReceived);
}
bool SquishArea::IsPrivate() {
  return Attr(kAttrPrivate);
}
// A deleted message is gone from the base.
bool SquishArea::IsDeleted() {
  return false;
}
// Told by a clear bit, so a zeroed header answers true here, while the other flag getters answer
// false.
bool SquishArea::IsEcho() {
  return !Attr(kAttrScanned);
}

int32_t SquishArea::GetNumber() {
  return HasCurrent() ? static_cast<int32_t>(index_[current_].uid) : -1;
}
int32_t SquishArea::GetPosition() {
  return GetNumber();
}
void SquishArea::SetPosition(int32_t position) {
  FindFrom(position);
}
// The place in the index counted from 1, not the message number: with numbers 5, 9 and 12, message
// 9 is shown as 2.
int32_t SquishArea::GetDisplayNumber() {
  return HasCurrent() ? static_cast<int32_t>(current_ + 1) : 0;
}
int32_t SquishArea::GetHighNumber() {
  return static_cast<int32_t>(header_.nextUid - 1);
}
uint16_t SquishArea::GetBoard() {
  return 0;
}
uint32_t SquishArea::CurrentFrameOffset() {
  return HasCurrent() ? index_[current_].offset : 0;
}

// Stops at the first message numbered `number` or higher, so the number of a deleted message leads
// to the one after it. With 5, 9 and 12, asking for 6 finds 9. The scan relies on numbers rising
// through the index.
void SquishArea::FindFrom(int32_t number) {
  // An index rebuilt from the frame chain is kept as it stands instead of being loaded again.
  if (!indexFromChain_) LoadIndex();
  const uint32_t wanted = number < 1 ? 1 : static_cast<uint32_t>(number);
  current_ = 0;
  while (current_ < count_ && index_[current_].uid < wanted) ++current_;
  found_ = HasCurrent();
  // A failed search leaves current_ equal to count_, which would name a real entry once the index
  // grew.
  if (!found_) current_ = UINT32_MAX;
}

// Moves within the index already in memory. Without a current message it finds nothing; it does
// not start over at the first one.
void SquishArea::FindNext() {
  if (HasCurrent() && current_ + 1 < count_) {
    ++current_;
    found_ = true;
  } else {
    current_ = UINT32_MAX;
    found_ = false;
  }
}

void SquishArea::FindPrevious() {
  if (HasCurrent() && current_ > 0) {
    --current_;
    found_ = true;
  } else {
    current_ = UINT32_MAX;
    found_ = false;
  }
}

bool SquishArea::Found() {
  return found_;
}

uint16_t SquishArea::ReadMessageHeader(uint32_t offset) {
  return ReadAt(offset + FrameHeaderSize(), xmsg_, kMessageHeaderSize);
}

// Everything held from the previous message is cleared first, so a failure cannot leave its data
// behind. currentUid_ is set only after both reads succeed; ReadText and RewriteHeader take a
// nonzero value as proof that a header is loaded.
void SquishArea::ReadHeader() {
  std::memset(xmsg_, 0, kMessageHeaderSize);
  frame_ = FrameHeader{};
  currentUid_ = 0;
  textLength_ = 0;
  RewindText();
  if (!HasCurrent()) {
    lastError_ = kSquishNoMessage;
    return;
  }
  const uint32_t offset = index_[current_].offset;
  // A reader takes no lock: the file may have grown since it was last measured.
  uint16_t rc = RefreshDataSize();
  if (rc == 0) rc = ReadValidFrame(offset, kFrameMessage, &frame_);
  if (rc == 0) rc = ReadMessageHeader(offset);
  if (rc != 0) {
    // The frame may have been read before the message header failed, so both are cleared again.
    std::memset(xmsg_, 0, kMessageHeaderSize);
    frame_ = FrameHeader{};
    lastError_ = rc;
    return;
  }
  currentUid_ = index_[current_].uid;
  lastError_ = 0;
}

// Loads the control part and the text together, using the length in frame_: a messageLength of
// 1238 gives 1000 bytes. Anything beyond kMaxText is cut off without an error.
uint16_t SquishArea::ReadMessageText(uint32_t offset) {
  textLength_ = 0;
  // Without this test the unsigned subtraction below would wrap to a huge length.
  if (frame_.messageLength < kMessageHeaderSize) return 0;
  const size_t length = std::min<size_t>(frame_.messageLength - kMessageHeaderSize, kMaxText);
  uint16_t rc =
      ReadAt(offset + FrameHeaderSize() + static_cast<uint32_t>(kMessageHeaderSize), text_, length);
  if (rc == 0) textLength_ = length;
  return rc;
}

// ReadHeader must have run for the current message: the offset comes from the index, but the
// lengths come from frame_.
void SquishArea::ReadText() {
  lastLineWrapped_ = false;
  if (currentUid_ == 0 || !HasCurrent()) {
    textLength_ = 0;
    RewindText();
    return;
  }
  lastError_ = ReadMessageText(index_[current_].offset);
  RewindText();
}

// The start is just past the control part. The smaller value is taken because the loaded text may
// be empty or cut short of controlLength.
void SquishArea::RewindText() {
  SetTextPosition(static_cast<int32_t>(std::min<size_t>(frame_.controlLength, textLength_)));
}

uint8_t SquishArea::ReadChar() {
  if (textEnd_) return 0;
  const uint8_t c = text_[textPosition_++];
  // The end is worked out ahead, so AtTextEnd is already true once the last character has been
  // handed out. A NUL ends the text even when more bytes follow.
  textEnd_ = textPosition_ >= textLength_ || text_[textPosition_] == 0;
  return c;
}

bool SquishArea::AtTextEnd() {
  return textEnd_;
}

int32_t SquishArea::GetTextPosition() {
  return static_cast<int32_t>(textPosition_);
}

// Positions count from the start of the control part, so 0 lies before the visible text. Values
// out of range are clamped to the loaded bytes.
void SquishArea::SetTextPosition(int32_t position) {
  textPosition_ = position < 0 ? 0 : std::min<size_t>(static_cast<size_t>(position), textLength_);
  textEnd_ = textPosition_ >= textLength_ || text_[textPosition_] == 0;
}

std::string SquishArea::TextOf() {
  const size_t from = std::min<size_t>(frame_.controlLength, textLength_);
  const uint8_t* begin = text_ + from;
  const uint8_t* end =
      std::find(begin, static_cast<const uint8_t*>(text_ + textLength_), uint8_t{0});
  return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
}

// ---- personal mail ----

// What a receiver field can hold is compared: 34 characters, in upper case.
void SquishArea::FindAddressedFirst(std::string_view name, std::string_view alias) {
  const std::string_view names[2] = {name, alias};
  for (int i = 0; i < 2; ++i) {
    searchNames_[i] = UpperCase(CutTo(names[i], kNameStored - 1));
    searchHashes_[i] = SquishHash(searchNames_[i]);
  }
  if (!indexFromChain_) LoadIndex();
  ScanAddressed(0);
}

void SquishArea::FindAddressedNext() {
  // With no current message the scan starts at count_, and so finds nothing.
  ScanAddressed(HasCurrent() ? current_ + 1 : count_);
}

bool SquishArea::AddressedFound() {
  return addressedFound_;
}

// The hash spares a header read for most mismatches, but different names can share one, so the
// stored name decides. A candidate becomes the current message and has its header loaded even when
// the answer is then false.
bool SquishArea::AddressedMatch(uint32_t place) {
  const uint32_t hash = index_[place].hash;
  if ((hash & kHashReceived) != 0) return false;  // read already
  bool candidate = false;
  for (int i = 0; i < 2; ++i)
    if (!searchNames_[i].empty() && hash == searchHashes_[i]) candidate = true;
  if (!candidate) return false;
  current_ = place;
  ReadHeader();
  // The header has the last word: its received bit counts even if the index entry lacks the mark.
  if (currentUid_ == 0 || IsReceived()) return false;
  const std::string to = UpperCase(GetTo());
  for (int i = 0; i < 2; ++i)
    if (!searchNames_[i].empty() && to == searchNames_[i]) return true;
  return false;
}

void SquishArea::ScanAddressed(uint32_t from) {
  addressedFound_ = false;
  for (uint32_t place = from; place < count_; ++place) {
    if (AddressedMatch(place)) {
      current_ = place;
      found_ = true;
      addressedFound_ = true;
      return;
    }
  }
  current_ = UINT32_MAX;
  found_ = false;
}

// ---- changes to stored messages ----

// The index hash follows the receiver; a received message keeps it with the top bit
// set, as other programs' personal-mail scans expect.
uint32_t SquishArea::EntryHash() const {
  uint32_t hash = SquishHash(CharsToString(xmsg_ + kMhTo, kNameStored));
  if (Attr(kAttrReceived)) hash |= kHashReceived;
  return hash;
}

void SquishArea::RewriteHeader() {
  // Kept by number, since the index may change when the lock is taken; the place is looked up
  // again afterwards.
  const uint32_t uid = currentUid_;
  if (uid == 0) {
    lastError_ = kSquishNoMessage;
    return;
  }
  // A lock the caller already holds is used and left in place.
  const bool ownLock = !locked_;
  if (ownLock && !Lock()) {
    lastError_ = platform::kDosAccessDenied;
    return;
  }
  uint16_t rc = lockError_;
  uint32_t place = 0;
  if (rc == 0 && !PlaceOfUid(uid, &place)) rc = kSquishNoMessage;
  if (rc == 0) rc = WriteMessageHeader(index_[place].offset);
  if (rc == 0) {
    // The hash is renewed because xmsg_ may have gained the received bit; the top bit then makes
    // AddressedMatch skip this message.
    index_[place].hash = EntryHash();
    uint8_t raw[kIndexEntrySize];
    index_[place].Encode(raw);
    if (!SeekRecord(indexFile_, place) || !WriteWithRetry(indexFile_, raw, 1)) rc = LastError();
  }
  if (rc == 0) {
    current_ = place;
    found_ = true;
  }
  // Rewriting the same header again does no harm: a release that failed is reported.
  if (ownLock && !Unlock() && rc == 0) rc = unlockError_;
  lastError_ = rc;
}

void SquishArea::Delete() {
  // The number comes from the index, so a message can be deleted without reading its header first.
  const uint32_t uid = HasCurrent() ? index_[current_].uid : 0;
  if (uid == 0) {
    lastError_ = kSquishNoMessage;
    return;
  }
  const bool ownLock = !locked_;
  if (ownLock && !Lock()) {
    lastError_ = platform::kDosAccessDenied;
    return;
  }
  uint16_t rc = lockError_;
  if (rc == 0) rc = DeleteByUid(uid);
  // The position is given up even when the deletion failed; the caller has to search again before
  // moving on.
  current_ = UINT32_MAX;
  currentUid_ = 0;
  found_ = false;
  // The deletion is committed before the release: a release that failed is reported,
  // and deleting a message that is gone does nothing.
  if (ownLock && !Unlock() && rc == 0) rc = unlockError_;
  lastError_ = rc;
}

int32_t SquishArea::CountMessages() {
  uint8_t bytes[kDefaultHeaderLength];
  // The count is taken from the file, not from header_. A file that cannot supply these bytes
  // counts as empty.
  if (ReadBlockAt(PathOf(kDataExt), bytes, sizeof bytes, 0) != 0) return 0;
  return static_cast<int32_t>(GetU32(bytes + kBhNumMsgs));
}

int32_t SquishArea::GetLastRead(int32_t user) {
  uint32_t offset = 0;
  if (!LastReadOffset(user, &offset)) return 0;
  // A user beyond the end of the file has no number stored yet and gets 0.
  if (FileSizeOf(PathOf(kLastReadExt)) < int64_t{offset} + 4) return 0;
  uint8_t bytes[4];
  if (ReadBlockAt(PathOf(kLastReadExt), bytes, sizeof bytes, offset) != 0) return 0;
  return static_cast<int32_t>(GetU32(bytes));
}

void SquishArea::SetLastRead(int32_t user, int32_t number) {
  if (readOnly_) {
    lastError_ = platform::kDosAccessDenied;
    return;
  }
  uint32_t offset = 0;
  if (!LastReadOffset(user, &offset)) {
    lastError_ = platform::kDosAccessDenied;
    return;
  }
  // The file must reach the end of this user's record before the write: user 10 needs 44 bytes.
  int rc = ExtendFile(PathOf(kLastReadExt), offset + 4);
  uint8_t bytes[4];
  PutU32(bytes, static_cast<uint32_t>(number));
  if (rc == 0) rc = WriteBlockAt(PathOf(kLastReadExt), bytes, sizeof bytes, offset);
  lastError_ = static_cast<uint16_t>(rc);
}

}  // namespace veldc::poster
