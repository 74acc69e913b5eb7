// Reading, searching and deleting stored messages, and last-read numbers.

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "poster/bases/fido_area.h"
#include "poster/dos_file.h"
#include "poster/file_ops.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace fido;
using shared::GetU16;

// Only the file is let go: hdr_, the addresses and the date stay, so the header getters go on
// answering, while AtTextEnd reports the end at once.
void FidoArea::CloseRead() {
  if (!reading_) return;
  read_->Close();
  reading_ = false;
}

// On success the file stays open in read_ and openNumber_ says whose it is, which lets ReadText
// skip a second read. On failure nothing is open and error_ holds the reason.
bool FidoArea::ReadNumbered(int32_t number) {
  CloseRead();
  const std::string path = PathOf(MessageFileName(number));
  if (number < 0 || !FileExists(path)) {
    error_ = kFidoNoMessage;
    return false;
  }
  // Opened for reading only: nothing here writes a stored message, and a read-only
  // file must not hold the reader up.
  if (!read_->OpenExisting(path, 0x40)) {
    // The file can vanish between the check above and this open, so a message deleted meanwhile is
    // still reported as missing.
    error_ = FileExists(path) ? kFidoCannotOpen : kFidoNoMessage;
    return false;
  }
  reading_ = true;
  openNumber_ = number;
  return true;
}

// Whatever belonged to the message before is cleared first, so a failed open leaves empty fields
// and an empty text, not the earlier message's values.
void FidoArea::ReadHeader() {
  error_ = 0;
  std::memset(hdr_, 0, sizeof hdr_);
  orig_ = {};
  dest_ = {};
  date_.clear();
  time_.clear();
  textPosition_ = kHeaderSize;
  textEnd_ = kHeaderSize;
  if (!ReadNumbered(current_)) return;
  size_t got = 0;
  if (!read_->Seek(0) || !read_->Read(hdr_, kHeaderSize, &got) || got < kHeaderSize) {
    error_ = kShortRead;
    // A cut-off file keeps what it has and reads as zeros beyond: 100 bytes still give both names
    // and the first 28 bytes of the subject slot.
    std::memset(hdr_ + got, 0, kHeaderSize - got);
  }
  // The header has no zone field, so the default zone goes in first and ScanControlLines may then
  // replace it. The scan has to come last, since it works on the addresses filled in here.
  orig_.Zone = dest_.Zone = defaultZone_;
  orig_.Net = static_cast<int16_t>(GetU16(hdr_ + kOrigNet));
  orig_.Node = static_cast<int16_t>(GetU16(hdr_ + kOrigNode));
  dest_.Net = static_cast<int16_t>(GetU16(hdr_ + kDestNet));
  dest_.Node = static_cast<int16_t>(GetU16(hdr_ + kDestNode));
  RebuildDateTime();
  ScanControlLines();
}

// Finds where the text ends (the end of the file or a NUL) and takes zones and
// points from the control lines on the way.
void FidoArea::ScanControlLines() {
  textEnd_ = kHeaderSize;
  const uint32_t size = read_->Size();
  if (size <= kHeaderSize || !read_->Seek(kHeaderSize)) return;
  std::string text(size - kHeaderSize, '\0');
  size_t got = 0;
  if (!read_->Read(text.data(), text.size(), &got)) got = 0;
  text.resize(got);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  // An offset in the file, not a length: in a 300-byte file whose first NUL after the header is at
  // offset 250, the text is 60 bytes long and textEnd_ is 250.
  textEnd_ = static_cast<uint32_t>(kHeaderSize + text.size());
  size_t start = 0;
  while (start < text.size()) {
    // Lines end with a CR; a last line without one runs to the end of the text.
    size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    while (!line.empty() && line[0] == '\n') line.remove_prefix(1);
    // The whole text is scanned, not just its top, so a later control line overrides an earlier
    // one of the same kind.
    if (!line.empty() && line[0] == '\x01') ExamineControlLine(line);
    start = end + 1;
  }
}

// Moving to another message changes current_ alone, so the open file may be a different one; for
// the same message this is only a rewind.
void FidoArea::ReadText() {
  if (!reading_ || openNumber_ != current_) ReadHeader();
  textPosition_ = kHeaderSize;
  lastLineWrapped_ = false;
}

uint8_t FidoArea::ReadChar() {
  if (AtTextEnd()) return 0;
  uint8_t c = 0;
  size_t got = 0;
  // Seeks for each character, because ReadByteAt, ReadWordAt and ReadTextAt move the same file's
  // position.
  if (!read_->Seek(textPosition_) || !read_->Read(&c, 1, &got) || got != 1) {
    textEnd_ = textPosition_;  // what cannot be read ends the text
    return 0;
  }
  ++textPosition_;
  return c;
}

bool FidoArea::AtTextEnd() {
  return !reading_ || textPosition_ >= textEnd_;
}

int32_t FidoArea::GetTextPosition() {
  return static_cast<int32_t>(textPosition_);
}

// Positions count from the start of the file, so the text begins at 190. One past the end is
// accepted and simply reads as the end of the text.
void FidoArea::SetTextPosition(int32_t position) {
  textPosition_ = position < 0 ? 0 : static_cast<uint32_t>(position);
}

// Tests the header last loaded by ReadHeader, which after a bare SetPosition or Step is not yet
// that of current_.
bool FidoArea::Attribute(uint16_t bit) const {
  return (GetU16(hdr_ + kAttribute) & bit) != 0;
}

std::string FidoArea::GetFrom() {
  return shared::GetText(hdr_ + kFrom, kNameSlot);
}
std::string FidoArea::GetTo() {
  return shared::GetText(hdr_ + kTo, kNameSlot);
}
std::string FidoArea::GetSubject() {
  return shared::GetText(hdr_ + kSubject, kSubjectSlot);
}
uint16_t FidoArea::GetCost() {
  return GetU16(hdr_ + kCost);
}
std::string FidoArea::GetDate() {
  return date_;
}
std::string FidoArea::GetTime() {
  return time_;
}
int32_t FidoArea::GetReplyTo() {
  return GetU16(hdr_ + kReplyTo);
}
int32_t FidoArea::GetFirstReply() {
  return GetU16(hdr_ + kNextReply);
}
int32_t FidoArea::GetNumber() {
  return current_;
}
void FidoArea::GetOrigAddress(FidoAddress& address) {
  address = orig_;
}
void FidoArea::GetDestAddress(FidoAddress& address) {
  address = dest_;
}

bool FidoArea::IsLocal() {
  return Attribute(kLocal);
}
bool FidoArea::IsCrash() {
  return Attribute(kCrash);
}
bool FidoArea::IsKillSent() {
  return Attribute(kKillSent);
}
bool FidoArea::IsSent() {
  return Attribute(kSent);
}
bool FidoArea::IsFileAttach() {
  return Attribute(kFileAttach);
}
bool FidoArea::IsReceiptRequest() {
  return Attribute(kReceiptRequest);
}
bool FidoArea::IsAuditRequest() {
  return Attribute(kAuditRequest);
}
bool FidoArea::IsReceipt() {
  return Attribute(kIsReceipt);
}
bool FidoArea::IsFileRequest() {
  return Attribute(kFileRequest);
}
bool FidoArea::IsReceived() {
  return Attribute(kReceived);
}
bool FidoArea::IsPrivate() {
  return Attribute(kPrivate);
}
// Delete removes the file itself, so no stored message is ever marked as deleted.
bool FidoArea::IsDeleted() {
  return false;
}
bool FidoArea::IsEcho() {
  return false;
}

int32_t FidoArea::GetPosition() {
  return current_;
}
void FidoArea::SetPosition(int32_t position) {
  current_ = position;
}

// Lists the directory afresh and takes the first number not below the one asked for: among 3, 7
// and 9, asking for 5 finds 7. When there is none, current_ stays.
void FidoArea::FindFrom(int32_t number) {
  found_ = ListNumbers(&numbers_);
  auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
  found_ = found_ && it != numbers_.end();
  if (found_) current_ = *it;
}

// Walks the list made by the last search, without looking at the directory again. current_ need
// not be in it: with 3, 7 and 9, stepping from 5 gives 7 forward and 3 backward.
void FidoArea::Step(bool forward) {
  int32_t next = 0;
  if (forward) {
    auto it = std::upper_bound(numbers_.begin(), numbers_.end(), current_);
    found_ = it != numbers_.end();
    if (found_) next = *it;
  } else {
    auto it = std::lower_bound(numbers_.begin(), numbers_.end(), current_);
    found_ = it != numbers_.begin();
    if (found_) next = *(it - 1);
  }
  if (found_) current_ = next;
}

void FidoArea::FindNext() {
  Step(true);
}
void FidoArea::FindPrevious() {
  Step(false);
}
bool FidoArea::Found() {
  return found_;
}

void FidoArea::FindAddressedFirst(std::string_view name, std::string_view alias) {
  // Stored names hold at most 35 characters; longer ones are compared as stored.
  searchName_ = UpperCase(CutTo(name, kNameSlot - 1));
  searchAlias_ = UpperCase(CutTo(alias, kNameSlot - 1));
  ListNumbers(&numbers_);
  current_ = 0;
  FindAddressedNext();
}

// Goes on after current_, so repeated calls give each match in turn. A match is left with its
// header loaded; without one, current_ rests on the last message examined.
void FidoArea::FindAddressedNext() {
  addressedFound_ = false;
  for (auto it = std::upper_bound(numbers_.begin(), numbers_.end(), current_); it != numbers_.end();
       ++it) {
    current_ = *it;
    ReadHeader();
    if (error_ != 0 || IsReceived()) continue;
    const std::string to = UpperCase(GetTo());
    // An empty alias is not compared, or it would match every message with an empty addressee.
    if (to == searchName_ || (!searchAlias_.empty() && to == searchAlias_)) {
      addressedFound_ = true;
      return;
    }
  }
}

bool FidoArea::AddressedFound() {
  return addressedFound_;
}

void FidoArea::Delete() {
  CloseRead();
  error_ = static_cast<uint16_t>(platform::RemoveFile(PathOf(MessageFileName(current_))));
}

int32_t FidoArea::GetLastRead(int32_t user) {
  if (user < 0) return 0;
  const std::string path = PathOf(kLastReadFile);
  const int64_t offset = int64_t{user} * 2;
  uint8_t entry[2];
  // The file holds one 16-bit word per user: user 5 has bytes 10 and 11, so at least 12 bytes are
  // needed. A user beyond its end has read nothing yet.
  if (FileSizeOf(path) < offset + 2 ||
      ReadBlockAt(path, entry, 2, static_cast<uint32_t>(offset)) != 0)
    return 0;
  return GetU16(entry);
}

void FidoArea::SetLastRead(int32_t user, int32_t number) {
  if (user < 0) return;
  const std::string path = PathOf(kLastReadFile);
  const uint32_t offset = static_cast<uint32_t>(user) * 2;
  uint8_t entry[2];
  shared::PutU16(entry, static_cast<uint16_t>(number));
  // The file must reach past this user's entry before the entry can be written in place.
  int rc = ExtendFile(path, offset + 2);
  if (rc == 0) rc = WriteBlockAt(path, entry, 2, offset);
  error_ = static_cast<uint16_t>(rc);
}

void FidoArea::SetDefaultZone(int16_t zone) {
  defaultZone_ = zone;
}

// The destination comes first: "INTL 2:5/6 1:3/4" gives dest_ zone 2 and orig_ zone 1. Net and
// node stay as the header has them. Unless both addresses have a colon, neither zone is changed.
bool FidoArea::ReadIntlZones(std::string_view line) {
  if (UpperCase(WordAt(line, 1)) != "INTL") return false;
  const std::string to = WordAt(line, 2);
  const std::string from = WordAt(line, 3);
  if (to.find(':') == std::string::npos || from.find(':') == std::string::npos) return false;
  FidoAddress d, o;
  ParseAddress(to, dest_, &d);
  ParseAddress(from, orig_, &o);
  dest_.Zone = d.Zone;
  orig_.Zone = o.Zone;
  return true;
}

bool FidoArea::ReadPointLine(std::string_view line) {
  const std::string kind = UpperCase(WordAt(line, 1));
  int32_t point = 0;
  if ((kind != "TOPT" && kind != "FMPT") || !TryParseNumber(WordAt(line, 2), &point)) return false;
  (kind == "TOPT" ? dest_ : orig_).Point = static_cast<int16_t>(point);
  return true;
}

void FidoArea::ExamineControlLine(std::string_view line) {
  while (!line.empty() && (line[0] == '\n' || line[0] == '\x01')) line.remove_prefix(1);
  if (!ReadIntlZones(line)) ReadPointLine(line);
}

void FidoArea::RebuildDateTime() {
  if (!fido::ParseDateText(shared::GetText(hdr_ + kDateText, kDateSlot), &date_, &time_)) {
    date_ = "09-06-89";
    time_ = "19:76";
  }
}

// Returns 0 for an unreadable byte too, so callers cannot tell it from a stored zero.
// textPosition_ is not moved.
uint8_t FidoArea::ReadByteAt(uint32_t offset) {
  uint8_t c = 0;
  size_t got = 0;
  if (!reading_ || !read_->Seek(offset) || !read_->Read(&c, 1, &got) || got != 1) return 0;
  return c;
}

uint16_t FidoArea::ReadWordAt(uint32_t offset) {
  uint8_t bytes[2] = {};
  size_t got = 0;
  if (!reading_ || !read_->Seek(offset) || !read_->Read(bytes, 2, &got) || got != 2) return 0;
  return GetU16(bytes);
}

std::string FidoArea::ReadTextAt(uint32_t offset, size_t maxLength) {
  std::string text(maxLength, '\0');
  size_t got = 0;
  if (!reading_ || !read_->Seek(offset) || !read_->Read(text.data(), maxLength, &got)) return {};
  text.resize(got);
  // find gives npos when there is no NUL, and min then keeps all that was read.
  return CutTo(text, std::min(text.find('\0'), text.size()));
}

}  // namespace veldc::poster
