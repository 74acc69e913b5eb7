// Reading, searching, rewriting and deleting stored messages, and last-read numbers.

#include <cstring>

#include "platform/dos_error.h"
#include "poster/bases/ezycom_area.h"
#include "poster/date_time.h"
#include "poster/file_ops.h"
#include "poster/length_prefixed.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace ezycom;
using shared::GetU16;
using shared::GetU32;
using shared::PutU16;

namespace {

// Reads four 16-bit words in the order zone, net, node, point; the signed cast turns a stored
// 0xFFFF into -1.
void GetAddress(const uint8_t* field, FidoAddress& a) {
  a.Zone = static_cast<int16_t>(GetU16(field));
  a.Net = static_cast<int16_t>(GetU16(field + 2));
  a.Node = static_cast<int16_t>(GetU16(field + 4));
  a.Point = static_cast<int16_t>(GetU16(field + 6));
}

}  // namespace

bool EzycomArea::MsgAttr(uint8_t bit) const {
  return (hdr_[kHdrMsgAttr] & bit) != 0;
}
bool EzycomArea::NetAttr(uint8_t bit) const {
  return (hdr_[kHdrNetAttr] & bit) != 0;
}

std::string EzycomArea::GetFrom() {
  return GetLengthPrefixed(hdr_ + kHdrFrom, kNameMax);
}
std::string EzycomArea::GetTo() {
  return GetLengthPrefixed(hdr_ + kHdrTo, kNameMax);
}
std::string EzycomArea::GetSubject() {
  return GetLengthPrefixed(hdr_ + kHdrSubject, kSubjectMax);
}
uint16_t EzycomArea::GetCost() {
  return GetU16(hdr_ + kHdrCost);
}
std::string EzycomArea::GetDate() {
  return DateText(GetU32(hdr_ + kHdrWritten));
}
std::string EzycomArea::GetTime() {
  return TimeText(GetU32(hdr_ + kHdrWritten)).substr(0, kTimeMax);
}
int32_t EzycomArea::GetReplyTo() {
  return GetU16(hdr_ + kHdrReplyTo);
}
int32_t EzycomArea::GetFirstReply() {
  return GetU16(hdr_ + kHdrFirstReply);
}
int32_t EzycomArea::GetNumber() {
  return current_;
}
void EzycomArea::GetOrigAddress(FidoAddress& address) {
  GetAddress(hdr_ + kHdrOrig, address);
}
void EzycomArea::GetDestAddress(FidoAddress& address) {
  GetAddress(hdr_ + kHdrDest, address);
}
uint32_t EzycomArea::TextOffset() const {
  return GetU32(hdr_ + kHdrTextOffset);
}
uint32_t EzycomArea::TextLength() const {
  return GetU32(hdr_ + kHdrTextLength);
}

bool EzycomArea::IsLocal() {
  return MsgAttr(kMsgLocal);
}
bool EzycomArea::IsCrash() {
  return NetAttr(kNetCrash);
}
bool EzycomArea::IsKillSent() {
  return NetAttr(kNetKillSent);
}
bool EzycomArea::IsSent() {
  return NetAttr(kNetSent);
}
bool EzycomArea::IsFileAttach() {
  return NetAttr(kNetFileAttach);
}
bool EzycomArea::IsReceiptRequest() {
  return NetAttr(kNetReceiptRequest);
}
bool EzycomArea::IsAuditRequest() {
  return false;
}
bool EzycomArea::IsReceipt() {
  return NetAttr(kNetIsReceipt);
}
bool EzycomArea::IsFileRequest() {
  return NetAttr(kNetFileRequest);
}
bool EzycomArea::IsReceived() {
  return MsgAttr(kMsgReceived);
}
bool EzycomArea::IsPrivate() {
  return MsgAttr(kMsgPrivate);
}
bool EzycomArea::IsDeleted() {
  return MsgAttr(kMsgDeleted);
}
bool EzycomArea::IsEcho() {
  if (mailType_ == MailType::kEcho) return MsgAttr(kMsgEchoPending);
  if (mailType_ == MailType::kNet) return MsgAttr(kMsgNetPending);
  return false;
}

int32_t EzycomArea::GetPosition() {
  return current_;
}
// Takes any number unchecked; ReadHeader and RewriteHeader test the range. The header image still
// belongs to the earlier message until ReadHeader runs.
void EzycomArea::SetPosition(int32_t position) {
  current_ = position;
}

void EzycomArea::ReadHeader() {
  lastLineWrapped_ = false;
  loaded_ = 0;  // the text buffer no longer belongs to the current header
  readPosition_ = 0;
  textEnd_ = true;
  if (current_ < 1 || static_cast<uint32_t>(current_) > HeaderCount()) {
    error_ = kEzycomNoMessage;
    return;
  }
  // Read into a local record first, so a failed read leaves the previous header image whole.
  uint8_t record[kHeaderSize];
  if (!SeekRecord(header_, static_cast<uint32_t>(current_ - 1)) ||
      !ReadWithRetry(header_, record, 1)) {
    error_ = LastError();
    return;
  }
  std::memcpy(hdr_, record, sizeof hdr_);
  error_ = 0;
}

// Loads the text named by the header image, so ReadHeader has to come first.
void EzycomArea::ReadText() {
  error_ = 0;
  std::memset(text_.get(), 0, kTextMax);
  loaded_ = 0;
  int64_t size = 0;
  // The signed cast makes offsets of 0x80000000 and up negative, and the test below refuses them.
  const auto offset = static_cast<int32_t>(TextOffset());
  // At most 16000 bytes, one less than the buffer, so a zero byte always follows the text.
  const uint32_t length = TextLength() < kReadMax ? TextLength() : kReadMax;
  // An empty text may sit exactly at the end of the file: with 1000 bytes, offset 1000 passes with
  // length 0 but not with length 5.
  if (!opened_ || reader_.Handle().Size(&size) != 0 || offset < 0 || offset > size ||
      (offset == size && length > 0)) {
    error_ = kEzycomBadText;
  } else if (!SeekRecord(reader_, static_cast<uint32_t>(offset))) {
    error_ = LastError();
  } else {
    size_t got = 0;
    if (!ReadWithRetry(reader_, text_.get(), length, &got)) {
      error_ = LastError();
      got = 0;
    }
    loaded_ = static_cast<uint32_t>(got);
  }
  lastLineWrapped_ = false;
  // Comes after loaded_ is set, because the end flag is worked out from it.
  SetTextPosition(0);
}

// The one test of what counts as text: inside the loaded bytes, the stored length and the 16000
// limit, and before the first NUL. The limit matters after Save, which sets loaded_ from the
// composed length and not from ReadText. The bounds are checked before the buffer is touched.
bool EzycomArea::HasTextAt(int32_t position) const {
  if (position < 0) return false;
  const auto p = static_cast<uint32_t>(position);
  return p < loaded_ && p < TextLength() && p < kReadMax && text_[p] != 0;
}

// Looks one character ahead, so the end flag rises with the last character and not one call later.
// For "AB", the first call leaves it false, the second returns B and sets it, and a third returns
// 0.
uint8_t EzycomArea::ReadChar() {
  if (!HasTextAt(readPosition_)) {
    textEnd_ = true;
    return 0;
  }
  uint8_t c = text_[static_cast<uint32_t>(readPosition_)];
  ++readPosition_;
  textEnd_ = !HasTextAt(readPosition_);
  return c;
}

bool EzycomArea::AtTextEnd() {
  return textEnd_;
}

int32_t EzycomArea::GetTextPosition() {
  return readPosition_;
}

// A negative position becomes 0; one past the text is kept and simply sets the end flag.
void EzycomArea::SetTextPosition(int32_t position) {
  readPosition_ = position < 0 ? 0 : position;
  textEnd_ = !HasTextAt(readPosition_);
}

// Walks the buffer with its own index, so the reading position does not move.
std::string EzycomArea::TextOf() {
  std::string text;
  for (int32_t p = 0; HasTextAt(p); ++p) text += static_cast<char>(text_[static_cast<uint32_t>(p)]);
  return text;
}

// Steps to just before the number so that FindNext lands on it: 5 sets 4, then finds 5.
void EzycomArea::FindFrom(int32_t number) {
  current_ = number - 1;
  FindNext();
}

// Moves the number only: the header is not read, and deleted messages are found like others. When
// nothing is found, current_ stays put.
void EzycomArea::FindNext() {
  int32_t next = current_ < 0 ? 1 : current_ + 1;
  found_ = next >= 1 && static_cast<uint32_t>(next) <= HeaderCount();
  if (found_) current_ = next;
}

void EzycomArea::FindPrevious() {
  const auto headers = static_cast<int32_t>(HeaderCount());
  // From far past the end the search starts at the last message: with 10 headers, position 50
  // leads to 10, and so does 11 by plain subtraction.
  int32_t previous = current_ > headers + 1 ? headers : current_ - 1;
  found_ = previous >= 1 && previous <= headers;
  if (found_) current_ = previous;
}

bool EzycomArea::Found() {
  return found_;
}

// Reads headers from a number on, a buffer at a time, for the first one addressed to
// the search name or alias.
void EzycomArea::ScanAddressed(uint32_t from) {
  addressedFound_ = false;
  const uint32_t headers = HeaderCount();
  for (uint32_t start = from < 1 ? 1 : from; start <= headers; start += kScanRecords) {
    size_t got = 0;
    // Asks for a full buffer even near the end of the file; got tells how many headers really
    // arrived.
    if (!SeekRecord(header_, start - 1) ||
        !ReadWithRetry(header_, scan_.get(), kScanRecords, &got) || got == 0)
      return;
    for (size_t i = 0; i < got; ++i) {
      const uint8_t* h = scan_.get() + i * kHeaderSize;
      if (!AddressedAt(h)) continue;
      std::string to = UpperCase(GetLengthPrefixed(h + kHdrTo, kNameMax));
      // An empty alias is skipped, or it would match messages with an empty addressee.
      if (to != searchName_ && (searchAlias_.empty() || to != searchAlias_)) continue;
      current_ = static_cast<int32_t>(start + i);
      // Loads the match through the normal path, so the header image and text state belong to it;
      // a failure there means not found.
      ReadHeader();
      addressedFound_ = error_ == 0;
      return;
    }
  }
}

void EzycomArea::FindAddressedFirst(std::string_view name, std::string_view alias) {
  // Stored names hold at most 35 characters; longer ones are compared as stored.
  searchName_ = UpperCase(CutTo(name, kNameMax));
  searchAlias_ = UpperCase(CutTo(alias, kNameMax));
  // Starts at the current message itself, whereas FindAddressedNext starts one after it, so
  // repeated calls do not return the same match.
  ScanAddressed(current_ < 1 ? 1 : static_cast<uint32_t>(current_));
}

void EzycomArea::FindAddressedNext() {
  ScanAddressed(current_ < 0 ? 1 : static_cast<uint32_t>(current_) + 1);
}

bool EzycomArea::AddressedFound() {
  return addressedFound_;
}

// Writes the header image into the slot of current_, so both must belong to the same message:
// ReadHeader has to follow any change of position.
void EzycomArea::RewriteHeader() {
  if (readOnly_) {
    error_ = platform::kDosAccessDenied;
    return;
  }
  if (current_ < 1 || static_cast<uint32_t>(current_) > HeaderCount()) {
    error_ = kEzycomNoMessage;
    return;
  }
  error_ =
      SeekRecord(header_, static_cast<uint32_t>(current_ - 1)) && WriteWithRetry(header_, hdr_, 1)
          ? 0
          : LastError();
}

// Only marks the message. Its record and text stay, so later messages keep their numbers and the
// count does not drop.
void EzycomArea::Delete() {
  if (readOnly_) {
    error_ = platform::kDosAccessDenied;
    return;
  }
  // The stored header, not whatever the image holds now, gets the mark.
  ReadHeader();
  if (error_ != 0) return;
  SetMsgAttr(kMsgDeleted, true);
  RewriteHeader();
}

namespace {

// Where an area's entry lies in a user's record: a word per 16 areas, then their 16
// entries.
uint32_t LastReadEntry(int area) {
  // Area 1 lies at byte 2, area 16 at 32, and area 17 at 36, because a second word fills 34 and
  // 35. Area 999 lies at 2122, so a record needs 2124 bytes to hold every area.
  return static_cast<uint32_t>(2 * ((area - 1) / 16 + area));
}

}  // namespace

// Returns 0 for an unset entry and for any failure alike. An entry beyond the record length is
// refused, as it would fall in the next user's record.
int32_t EzycomArea::GetLastRead(int32_t user) {
  const int length = LastReadRecordLength();
  if (user < 0 || area_ < 1 || area_ > kMaxArea ||
      LastReadEntry(area_) + 2 > static_cast<uint32_t>(length))
    return 0;
  uint8_t entry[2];
  // Computed in 64 bits so that a large user number cannot wrap. User 2, records of 2124 bytes and
  // area 17 give 4248 + 36 = 4284.
  const uint64_t offset =
      static_cast<uint64_t>(user) * static_cast<uint64_t>(length) + LastReadEntry(area_);
  if (offset > 0xFFFFFFFFull ||
      ReadBlockAt(LastReadPath(), entry, 2, static_cast<uint32_t>(offset)) != 0)
    return 0;
  // The file keeps the number plus one; 0 is an entry never set.
  uint16_t stored = GetU16(entry);
  return stored == 0 ? 0 : stored - 1;
}

void EzycomArea::SetLastRead(int32_t user, int32_t number) {
  if (readOnly_) {
    error_ = platform::kDosAccessDenied;
    return;
  }
  const int length = LastReadRecordLength();
  if (user < 0 || area_ < 1 || area_ > kMaxArea) {
    error_ = platform::kDosInvalidFunction;
    return;
  }
  // Without this test the write would land in the next user's record.
  if (LastReadEntry(area_) + 2 > static_cast<uint32_t>(length)) {
    error_ = kEzycomBadLastRead;
    return;
  }
  // The end of the whole record must fit in 32 bits, which makes the narrowing casts below
  // lossless.
  const uint64_t start = static_cast<uint64_t>(user) * static_cast<uint64_t>(length);
  if (start + static_cast<uint64_t>(length) > 0xFFFFFFFFull) {
    error_ = platform::kDosInvalidFunction;
    return;
  }
  const std::string path = LastReadPath();
  // The whole record exists, so a reader of another area finds zeros, not the end.
  error_ = static_cast<uint16_t>(
      ExtendFile(path, static_cast<uint32_t>(start) + static_cast<uint32_t>(length)));
  if (error_ != 0) return;
  uint8_t entry[2];
  // Stores the number plus one, held to 16 bits: -5 gives 0 (unset), 0 gives 1, 42 gives 43, and
  // 65535 or more gives 65535, which reads back as 65534.
  PutU16(entry, static_cast<uint16_t>(number < 0 ? 0 : number >= 0xFFFF ? 0xFFFF : number + 1));
  error_ = static_cast<uint16_t>(
      WriteBlockAt(path, entry, 2, static_cast<uint32_t>(start) + LastReadEntry(area_)));
}

}  // namespace veldc::poster
