// Composing a message: the header image and the text buffer.

#include <cstring>

#include "poster/bases/ezycom_area.h"
#include "poster/length_prefixed.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace ezycom;
using shared::PutU16;

namespace {

// Four 16-bit words in a row: zone, net, node, point. The cast keeps the low 16 bits, so -1 is
// stored as 0xFFFF, which GetAddress turns back into -1.
void PutAddress(uint8_t* field, const FidoAddress& a) {
  PutU16(field, static_cast<uint16_t>(a.Zone));
  PutU16(field + 2, static_cast<uint16_t>(a.Net));
  PutU16(field + 4, static_cast<uint16_t>(a.Node));
  PutU16(field + 6, static_cast<uint16_t>(a.Point));
}

}  // namespace

// Changes the header image only; the file sees the bit once Save or RewriteHeader writes hdr_.
void EzycomArea::SetMsgAttr(uint8_t bit, bool on) {
  hdr_[kHdrMsgAttr] = static_cast<uint8_t>(on ? hdr_[kHdrMsgAttr] | bit : hdr_[kHdrMsgAttr] & ~bit);
}

void EzycomArea::SetNetAttr(uint8_t bit, bool on) {
  hdr_[kHdrNetAttr] = static_cast<uint8_t>(on ? hdr_[kHdrNetAttr] | bit : hdr_[kHdrNetAttr] & ~bit);
}

// Zeroing the image makes the strings empty and clears the attributes, addresses and reply links.
// date_, time_ and mailType_ are kept.
void EzycomArea::BeginMessage() {
  std::memset(text_.get(), 0, kTextMax);
  std::memset(hdr_, 0, sizeof hdr_);
  textLength_ = 0;
  textCut_ = false;
  // An empty text counts as ended, so Save adds just the NUL and no blank line.
  endsWithReturn_ = true;
  readPosition_ = 0;
  // With nothing loaded, HasTextAt finds no text, although the buffer is already being filled by
  // WriteChar.
  loaded_ = 0;
  textEnd_ = true;
}

void EzycomArea::SetDestAddress(const FidoAddress& address) {
  PutAddress(hdr_ + kHdrDest, address);
}
void EzycomArea::SetOrigAddress(const FidoAddress& address) {
  PutAddress(hdr_ + kHdrOrig, address);
}
void EzycomArea::SetFrom(std::string_view name) {
  PutLengthPrefixed(hdr_ + kHdrFrom, kNameMax, name);
}
void EzycomArea::SetTo(std::string_view name) {
  PutLengthPrefixed(hdr_ + kHdrTo, kNameMax, name);
}
void EzycomArea::SetSubject(std::string_view subject) {
  PutLengthPrefixed(hdr_ + kHdrSubject, kSubjectMax, subject);
}
void EzycomArea::SetCost(uint16_t cost) {
  PutU16(hdr_ + kHdrCost, cost);
}
void EzycomArea::SetReplyTo(int32_t number) {
  // The field holds the low 16 bits: 70000 is stored as 4464.
  PutU16(hdr_ + kHdrReplyTo, static_cast<uint16_t>(number));
}
void EzycomArea::SetFirstReply(int32_t number) {
  PutU16(hdr_ + kHdrFirstReply, static_cast<uint16_t>(number));
}
// Kept as text until Save calls PackDate, which packs it into the header. GetDate reads the packed
// field, so it does not show this value before then.
void EzycomArea::SetDate(std::string_view date) {
  date_ = CutTo(date, kDateMax);
}
void EzycomArea::SetTime(std::string_view time) {
  time_ = CutTo(time, kTimeMax);
}

void EzycomArea::SetLocal(bool on) {
  SetMsgAttr(kMsgLocal, on);
}
void EzycomArea::SetReceived(bool on) {
  SetMsgAttr(kMsgReceived, on);
}
void EzycomArea::SetPrivate(bool on) {
  SetMsgAttr(kMsgPrivate, on);
}
void EzycomArea::SetCrash(bool on) {
  SetNetAttr(kNetCrash, on);
}
void EzycomArea::SetKillSent(bool on) {
  SetNetAttr(kNetKillSent, on);
}
void EzycomArea::SetSent(bool on) {
  SetNetAttr(kNetSent, on);
}
void EzycomArea::SetFileAttach(bool on) {
  SetNetAttr(kNetFileAttach, on);
}
void EzycomArea::SetReceiptRequest(bool on) {
  SetNetAttr(kNetReceiptRequest, on);
}
// The network attributes have no bit for an audit request, so the call is ignored and
// IsAuditRequest answers false.
void EzycomArea::SetAuditRequest(bool) {}
void EzycomArea::SetIsReceipt(bool on) {
  SetNetAttr(kNetIsReceipt, on);
}
void EzycomArea::SetFileRequest(bool on) {
  SetNetAttr(kNetFileRequest, on);
}

// The mail type picks the pending bit, so SetMailType has to come first; with a type other than
// net or echo nothing changes.
void EzycomArea::SetEcho(bool on) {
  if (mailType_ == MailType::kNet) SetMsgAttr(kMsgNetPending, on);
  if (mailType_ == MailType::kEcho) SetMsgAttr(kMsgEchoPending, on);
}

void EzycomArea::SetMailType(MailType type) {
  mailType_ = type;
}

void EzycomArea::WriteChar(uint8_t c) {
  if (textLength_ >= kTextMax) {  // the buffer is full: the rest is dropped
    textCut_ = true;
    return;
  }
  // A line feed leaves the flag as it was, so text ending in 13, 10 still counts as ended and Save
  // adds no second return.
  if (c == 13) {
    endsWithReturn_ = true;
  } else if (c != 10) {
    endsWithReturn_ = false;
  }
  text_[textLength_++] = c;
}

void EzycomArea::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void EzycomArea::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
}

}  // namespace veldc::poster
