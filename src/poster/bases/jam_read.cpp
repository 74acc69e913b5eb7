// Reading, searching, rewriting and deleting stored messages.

#include <cstring>
#include <vector>

#include "poster/bases/jam_area.h"
#include "poster/date_time.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace jam;

namespace {

// Subfields longer than this are taken as damage, not read whole.
constexpr uint32_t kSubfieldReadMax = 1u << 20;

// Delete writes kNoCrc into the index record but leaves its offset, so either test alone is enough
// to skip a record. An offset of 0x80000000 or more turns negative in the cast.
bool Unreachable(uint32_t crc, uint32_t offset) {
  return crc == kNoCrc || static_cast<int32_t>(offset) < 0;
}

}  // namespace

// ReadHeader fills the names, subject, addresses, date and time, and leaves them empty when no
// header could be loaded.
std::string JamArea::GetFrom() {
  return from_;
}
std::string JamArea::GetTo() {
  return to_;
}
std::string JamArea::GetSubject() {
  return subject_;
}
uint16_t JamArea::GetCost() {
  // Keeps the low 16 bits of a 32-bit field: a stored 65537 is returned as 1.
  return static_cast<uint16_t>(HdrField(kHdrCost));
}
std::string JamArea::GetDate() {
  return date_;
}
std::string JamArea::GetTime() {
  return time_;
}
int32_t JamArea::GetReplyTo() {
  return static_cast<int32_t>(HdrField(kHdrReplyTo));
}
int32_t JamArea::GetFirstReply() {
  return static_cast<int32_t>(HdrField(kHdrFirstReply));
}
int32_t JamArea::GetNextReply() {
  return static_cast<int32_t>(HdrField(kHdrNextReply));
}
int32_t JamArea::GetNumber() {
  return static_cast<int32_t>(HdrField(kHdrNumber));
}
void JamArea::GetOrigAddress(FidoAddress& address) {
  address = orig_;
}
void JamArea::GetDestAddress(FidoAddress& address) {
  address = dest_;
}
uint32_t JamArea::Attribute() const {
  return HdrField(kHdrAttribute);
}
uint32_t JamArea::MsgIdCrc() const {
  return HdrField(kHdrMsgIdCrc);
}
uint32_t JamArea::ReplyCrc() const {
  return HdrField(kHdrReplyCrc);
}

bool JamArea::IsLocal() {
  return Attr(kAttrLocal);
}
bool JamArea::IsCrash() {
  return Attr(kAttrCrash);
}
bool JamArea::IsKillSent() {
  return Attr(kAttrKillSent);
}
bool JamArea::IsSent() {
  return Attr(kAttrSent);
}
bool JamArea::IsFileAttach() {
  return Attr(kAttrFileAttach);
}
bool JamArea::IsReceiptRequest() {
  return Attr(kAttrReceiptRequest);
}
bool JamArea::IsAuditRequest() {
  return Attr(kAttrAuditRequest);
}
bool JamArea::IsReceipt() {
  return false;
}
bool JamArea::IsFileRequest() {
  return Attr(kAttrFileRequest);
}
bool JamArea::IsReceived() {
  return Attr(kAttrReceived);
}
bool JamArea::IsPrivate() {
  return Attr(kAttrPrivate);
}
bool JamArea::IsDeleted() {
  return Attr(kAttrDeleted);
}
bool JamArea::IsEcho() {
  // A fixed answer; the type bits in the header are not consulted.
  return true;
}

void JamArea::Summarize(HeaderSummary& s) {
  s.number = GetNumber();
  s.from = from_;
  s.to = to_;
  s.subject = subject_;
  s.date = date_;
  s.time = time_;
  static constexpr struct {
    uint32_t attr;
    uint16_t bit;
  } kFlags[] = {
      {kAttrPrivate, kFlagPrivate},
      {kAttrLocal, kFlagLocal},
      {kAttrReceived, kFlagReceived},
      {kAttrCrash, kFlagCrash},
      {kAttrKillSent, kFlagKillSent},
      {kAttrSent, kFlagSent},
      {kAttrFileAttach, kFlagFileAttach},
      {kAttrFileRequest, kFlagFileRequest},
      {kAttrReceiptRequest, kFlagReceiptRequest},
      {kAttrAuditRequest, kFlagAuditRequest},
      {kAttrDeleted, kFlagDeleted},
  };
  const uint32_t attributes = Attribute();
  uint16_t set = kFlagEcho;  // no receipt bit; always echo
  for (const auto& f : kFlags)
    if ((attributes & f.attr) != 0) set = static_cast<uint16_t>(set | f.bit);
  s.flags = set;
}

int32_t JamArea::GetPosition() {
  return current_;
}
void JamArea::SetPosition(int32_t position) {
  // Moves the number only. The header and text of the previous message stay loaded until
  // ReadHeader and ReadText are called.
  current_ = position;
}

// The index record of a message number, through the cache; a miss reloads the cache
// with the records from the number on (or, walking backwards, up to it).
bool JamArea::IndexRecord(int32_t number, bool backward, uint32_t* crc, uint32_t* offset) {
  if (!opened_) return false;
  const int64_t base = BaseNumber();
  if (number < base) return false;
  const bool cached = cacheFirst_ != -10 && number >= cacheFirst_ &&
                      int64_t{number} < int64_t{cacheFirst_} + cacheCount_;
  if (!cached) {
    uint32_t records = 0;
    if (!RecordCount(jdx_, &records)) return false;
    const int64_t record = number - base;
    if (record >= records) {
      // Past the file's records: one a read-only open found a whole header for.
      const size_t extra = static_cast<size_t>(record - records) * kIndexSize;
      if (extra + kIndexSize > unindexed_.size()) return false;
      *crc = shared::GetU32(unindexed_.data() + extra + kIndexCrc);
      *offset = shared::GetU32(unindexed_.data() + extra + kIndexOffset);
      return true;
    }
    int64_t start = record;
    if (backward) start = record + 1 >= int64_t{kIndexCache} ? record + 1 - kIndexCache : 0;
    size_t got = 0;
    cacheFirst_ = -10;
    cacheCount_ = 0;
    if (!SeekRecord(jdx_, static_cast<uint32_t>(start)) ||
        !ReadWithRetry(jdx_, index_.get(), kIndexCache, &got) || got == 0)
      return false;
    cacheFirst_ = static_cast<int32_t>(base + start);
    cacheCount_ = static_cast<uint16_t>(got);
    if (int64_t{number} >= int64_t{cacheFirst_} + cacheCount_) return false;
  }
  const uint8_t* r = index_.get() + static_cast<size_t>(number - cacheFirst_) * kIndexSize;
  *crc = shared::GetU32(r + kIndexCrc);
  *offset = shared::GetU32(r + kIndexOffset);
  return true;
}

bool JamArea::Walk(int32_t from, int step) {
  const int64_t base = BaseNumber();
  int64_t high = -1;  // asked of the index file only for numbers the cache does not hold
  for (int64_t n = from; n >= base; n += step) {
    const bool cached =
        cacheFirst_ != -10 && n >= cacheFirst_ && n < int64_t{cacheFirst_} + cacheCount_;
    if (!cached && high < 0) high = GetHighNumber();
    if (!cached && n > high) return false;
    uint32_t crc = 0, offset = 0;
    if (!IndexRecord(static_cast<int32_t>(n), step < 0, &crc, &offset)) return false;
    if (Unreachable(crc, offset)) continue;
    current_ = static_cast<int32_t>(n);
    return true;
  }
  return false;
}

void JamArea::FindFrom(int32_t number) {
  const int64_t base = BaseNumber();
  // A number below the base starts at the first message; one above the highest finds nothing.
  found_ = Walk(static_cast<int32_t>(number < base ? base : number), 1);
}
void JamArea::FindNext() {
  // The limit test keeps current_ + 1 from overflowing.
  found_ = current_ < INT32_MAX && Walk(current_ + 1, 1);
}
void JamArea::FindPrevious() {
  found_ = current_ > 0 && Walk(current_ - 1, -1);
}
bool JamArea::Found() {
  return found_;
}

void JamArea::ParseSubfields(const uint8_t* data, size_t length) {
  size_t pos = 0;
  while (pos + kSubfieldHead <= length) {
    const uint16_t id = shared::GetU16(data + pos);
    const uint16_t high = shared::GetU16(data + pos + 2);
    size_t size = shared::GetU32(data + pos + 4);
    pos += kSubfieldHead;
    if (size > length - pos) size = length - pos;
    const std::string_view value(reinterpret_cast<const char*>(data + pos), size);
    pos += size;
    if (high != 0) continue;
    const char* prefix = nullptr;
    switch (id) {
      case kOrigAddress:
        ParseAddress(value, FidoAddress{}, &orig_);
        break;
      case kDestAddress:
        ParseAddress(value, FidoAddress{}, &dest_);
        break;
      case kSenderName:
        from_.assign(value.substr(0, kNameMax));
        break;
      case kReceiverName:
        to_.assign(value.substr(0, kNameMax));
        break;
      case kSubject:
        subject_.assign(value.substr(0, kSubjectMax));
        break;
      case kEnclosedFile:
        if (Attr(kAttrFileAttach)) subject_.assign(value.substr(0, kSubjectMax));
        break;
      case kFileRequestSubject:
        if (Attr(kAttrFileRequest)) subject_.assign(value.substr(0, kSubjectMax));
        break;
      case kMsgId:
        prefix = "\001MSGID: ";
        break;
      case kReplyId:
        prefix = "\001REPLY: ";
        break;
      case kPid:
        prefix = "\001PID: ";
        break;
      case kTrace:
        prefix = "\001Via ";
        break;
      case kUnknownKludge:
        prefix = "\001";
        break;
      case kSeenBy:
        prefix = "\001SEEN-BY: ";
        break;
      case kPath:
        prefix = "\001PATH: ";
        break;
      case kFlags:
        prefix = "\001FLAGS: ";
        break;
      default:
        break;
    }
    if (prefix == nullptr) continue;
    const size_t line = std::strlen(prefix) + value.size() + 1;
    if (kludges_.size() + line > kKludgeMax) continue;
    kludges_ += prefix;
    kludges_ += value;
    kludges_ += '\r';
  }
}

bool JamArea::LoadHeader(uint32_t offset) {
  const uint8_t* fixed = nullptr;
  if (!SeekRecord(jhr_, offset) || !ReadInPlace(jhr_, header_.get(), kFixedSize, &fixed)) {
    readError_ = LastError() == kShortRead ? kJamNoHeader : LastError();
    return false;
  }
  if (!HasSignature(fixed)) {
    readError_ = kJamNoHeader;
    return false;
  }
  if (fixed != header_.get()) std::memcpy(header_.get(), fixed, kFixedSize);
  uint32_t length = shared::GetU32(header_.get() + kHdrSubfieldLen);
  if (length > kSubfieldReadMax) length = kSubfieldReadMax;
  if (subfields_.size() < length) subfields_.resize(length);
  const uint8_t* subfields = subfields_.data();
  size_t got = 0;
  if (length > 0 && !ReadInPlace(jhr_, subfields_.data(), length, &subfields, &got)) got = 0;
  if (got < length) readError_ = kShortRead;
  ParseSubfields(subfields, got);
  stamp_.Format(HdrField(kHdrDateWritten), &date_, &time_);
  headerOffset_ = offset;
  return true;
}

// Loads the message at current_. The index CRC is not tested, so a deleted message can still be
// read by number. headerOffset_ stays 0 unless loading succeeds, and ReadText, RewriteHeader and
// Delete take that as no header.
void JamArea::ReadHeader() {
  readError_ = 0;
  kludges_.clear();
  from_.clear();
  to_.clear();
  subject_.clear();
  orig_ = {};
  dest_ = {};
  headerOffset_ = 0;
  uint32_t crc = 0, offset = 0;
  // An offset inside the information block cannot be a message header.
  if (!IndexRecord(current_, false, &crc, &offset) || static_cast<int32_t>(offset) < 0 ||
      offset < kInfoSize) {
    readError_ = kJamNoHeader;
  } else if (LoadHeader(offset)) {
    return;
  }
  std::memset(header_.get(), 0, kFixedSize);
  date_.clear();
  time_.clear();
}

// Prepares reading from the start, control lines included; the text itself is fetched block by
// block in ReadChar. ReadHeader must have succeeded first, since offset and length come from its
// header.
void JamArea::ReadText() {
  textPosition_ = 0;
  blockStart_ = 0;
  blockBytes_ = 0;
  storedLength_ = 0;
  lastLineWrapped_ = false;
  if (headerOffset_ == 0) {
    readError_ = kJamNoHeader;
    return;
  }
  readError_ = 0;
  int64_t size = 0;
  if (jdt_.Handle().Size(&size) != 0) size = 0;
  const int64_t offset = HdrField(kHdrTextOffset);
  const int64_t length = HdrField(kHdrTextLength);
  // With text at offset 1000, a length of 500 and a file of 1200 bytes, 200 bytes are readable:
  // storedLength_ becomes 200 and kShortRead is reported.
  const int64_t available = size > offset ? size - offset : 0;
  storedLength_ = static_cast<uint32_t>(length < available ? length : available);
  if (storedLength_ < length) readError_ = kShortRead;
}

// The position counts from the start of the stored text, without the control lines, and must be
// below storedLength_ or the subtraction would wrap.
bool JamArea::LoadTextBlock(uint32_t position) {
  const uint32_t want =
      storedLength_ - position < kCopyBlock ? storedLength_ - position : uint32_t{kCopyBlock};
  size_t got = 0;
  blockStart_ = position;
  // Until the read succeeds the block counts as empty, so ReadChar cannot serve old bytes under
  // the new start.
  blockBytes_ = 0;
  if (!SeekRecord(jdt_, HdrField(kHdrTextOffset) + position) ||
      !ReadWithRetry(jdt_, block_.get(), want, &got))
    return false;
  blockBytes_ = static_cast<uint32_t>(got);
  return got > 0;
}

uint8_t JamArea::ReadChar() {
  const uint32_t kludgeLength = static_cast<uint32_t>(kludges_.size());
  if (textPosition_ < kludgeLength) return static_cast<uint8_t>(kludges_[textPosition_++]);
  // Positions run over the control lines first, then the stored text: with 30 bytes of control
  // lines, position 35 is stored byte 5.
  const uint32_t p = textPosition_ - kludgeLength;
  // A 0 may also be a byte of the text, so callers tell the end by AtTextEnd.
  if (p >= storedLength_) return 0;
  if (p < blockStart_ || p >= blockStart_ + blockBytes_) {
    if (!LoadTextBlock(p)) {
      readError_ = kShortRead;
      storedLength_ = p;  // the rest cannot be read: the text ends here
      return 0;
    }
  }
  ++textPosition_;
  return block_[p - blockStart_];
}

bool JamArea::AtTextEnd() {
  return textPosition_ >= kludges_.size() + storedLength_;
}

int32_t JamArea::GetTextPosition() {
  return static_cast<int32_t>(textPosition_);
}

void JamArea::SetTextPosition(int32_t position) {
  const int64_t end = static_cast<int64_t>(kludges_.size()) + storedLength_;
  // Clamped to the range from 0 to the end, where the end itself is allowed and reads as finished.
  textPosition_ = static_cast<uint32_t>(position < 0 ? 0 : position > end ? end : position);
}

std::string JamArea::StoredText() {
  const int32_t saved = GetTextPosition();
  // Starts just behind the control lines, so only the stored text is returned. The caller's
  // position is put back afterwards.
  SetTextPosition(static_cast<int32_t>(kludges_.size()));
  std::string text;
  while (!AtTextEnd()) text += static_cast<char>(ReadChar());
  SetTextPosition(saved);
  return text;
}

// Starts a search for unreceived messages to either name. Upper case serves the final comparison;
// JamNameCrc folds to lower case itself, so the CRCs still match those in the index.
void JamArea::FindAddressedFirst(std::string_view name, std::string_view alias) {
  searchName_ = UpperCase(CutTo(name, kSearchNameMax));
  searchAlias_ = UpperCase(CutTo(alias, kSearchNameMax));
  searchNameCrc_ = JamNameCrc(searchName_);
  searchAliasCrc_ = JamNameCrc(searchAlias_);
  addressedNext_ = static_cast<int32_t>(BaseNumber());
  FindAddressedNext();
}

// Continues from addressedNext_. The index CRC picks candidates cheaply, and the header is then
// read to compare the full name, since different names can share a CRC. On a match current_ and
// the loaded header are that message's.
void JamArea::FindAddressedNext() {
  addressedFound_ = false;
  const int64_t high = GetHighNumber();
  for (int64_t n = addressedNext_; n <= high; ++n) {
    uint32_t crc = 0, offset = 0;
    if (!IndexRecord(static_cast<int32_t>(n), false, &crc, &offset)) break;
    if (Unreachable(crc, offset)) continue;
    // An unused name is ruled out explicitly, because empty text has a CRC too.
    const bool byName = !searchName_.empty() && crc == searchNameCrc_;
    const bool byAlias = !searchAlias_.empty() && crc == searchAliasCrc_;
    if (!byName && !byAlias) continue;
    const int32_t saved = current_;
    current_ = static_cast<int32_t>(n);
    ReadHeader();
    const std::string to = UpperCase(to_);
    if (readError_ == 0 && !IsReceived() && !IsDeleted() &&
        ((byName && to == searchName_) || (byAlias && to == searchAlias_))) {
      addressedFound_ = true;
      addressedNext_ = static_cast<int32_t>(n + 1);
      return;
    }
    current_ = saved;
  }
  // Nothing was found up to the highest number, so another call looks only at messages added
  // since.
  addressedNext_ = static_cast<int32_t>(high + 1);
}

bool JamArea::AddressedFound() {
  return addressedFound_;
}

void JamArea::RewriteHeader() {
  if (headerOffset_ < kInfoSize) {
    readError_ = kJamNoHeader;
    return;
  }
  readError_ = TakeLock();
  if (readError_ != 0) return;
  if (!SeekRecord(jhr_, headerOffset_) || !WriteWithRetry(jhr_, header_.get(), kFixedSize))
    readError_ = LastError();
  // Rewriting the same header again does no harm: a release that failed is reported.
  const uint16_t released = ReleaseLock();
  if (readError_ == 0) readError_ = released;
}

// Replaces the CRC of one index record and keeps its offset, hence the read before the write.
// Delete calls it with the lock held.
uint16_t JamArea::WriteIndexCrc(int32_t number, uint32_t crc) {
  const uint32_t record = static_cast<uint32_t>(number - static_cast<int64_t>(BaseNumber()));
  uint8_t r[kIndexSize];
  if (!SeekRecord(jdx_, record) || !ReadWithRetry(jdx_, r, 1)) return LastError();
  shared::PutU32(r + kIndexCrc, crc);
  if (!SeekRecord(jdx_, record) || !WriteWithRetry(jdx_, r, 1)) return LastError();
  // A cached copy is updated too, or walks would still find the message through the old CRC.
  if (cacheFirst_ != -10 && number >= cacheFirst_ &&
      int64_t{number} < int64_t{cacheFirst_} + cacheCount_)
    std::memcpy(index_.get() + static_cast<size_t>(number - cacheFirst_) * kIndexSize, r,
                kIndexSize);
  return 0;
}

void JamArea::Delete() {
  if (headerOffset_ < kInfoSize) {
    readError_ = kJamNoHeader;
    return;
  }
  readError_ = TakeLock();
  if (readError_ != 0) return;
  // The stored header decides: a message another node deleted meanwhile is not
  // counted off twice.
  uint8_t fixed[kFixedSize];
  if (!SeekRecord(jhr_, headerOffset_) || !ReadWithRetry(jhr_, fixed, kFixedSize)) {
    readError_ = LastError();
  } else if ((shared::GetU32(fixed + kHdrAttribute) & kAttrDeleted) == 0) {
    shared::PutU32(fixed + kHdrAttribute, shared::GetU32(fixed + kHdrAttribute) | kAttrDeleted);
    if (!SeekRecord(jhr_, headerOffset_) || !WriteWithRetry(jhr_, fixed, kFixedSize)) {
      readError_ = LastError();
    } else {
      readError_ = WriteIndexCrc(current_, kNoCrc);
      const uint32_t active = InfoField(kInfoActive);
      if (active > 0) SetInfoField(kInfoActive, active - 1);
      SetInfoField(kInfoModCounter, InfoField(kInfoModCounter) + 1);
    }
  }
  if (readError_ == 0) SetAttr(kAttrDeleted, true);
  // The release writes the lowered counter: a failure there is the deletion's.
  const uint16_t released = ReleaseLock();
  if (readError_ == 0) readError_ = released;
}

}  // namespace veldc::poster
