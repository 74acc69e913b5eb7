// Composing a new message: header fields, subfields from control lines, and the text
// buffer with its spill file.

#include <cstring>

#include "platform/path.h"
#include "poster/bases/jam_area.h"
#include "poster/date_time.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace jam;

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The value of a control line from a character on: leading colons, then blanks at both
// ends removed; cut to max characters when max is not 0.
std::string KludgeValue(std::string_view line, size_t from, size_t max) {
  std::string value =
      TrimBoth(StripLeading(from < line.size() ? line.substr(from) : std::string_view(), ':'), ' ');
  return max != 0 ? CutTo(value, max) : value;
}

}  // namespace

uint32_t JamArea::HdrField(size_t offset) const {
  return shared::GetU32(header_.get() + offset);
}
void JamArea::SetHdrField(size_t offset, uint32_t value) {
  shared::PutU32(header_.get() + offset, value);
}
void JamArea::SetAttr(uint32_t bit, bool on) {
  uint32_t attr = HdrField(kHdrAttribute);
  SetHdrField(kHdrAttribute, on ? attr | bit : attr & ~bit);
}
bool JamArea::Attr(uint32_t bit) const {
  return (HdrField(kHdrAttribute) & bit) != 0;
}

void JamArea::AddSubfield(uint16_t id, std::string_view data) {
  const uint32_t length = SubfieldLength();
  // What does not fit is left out; a smaller one after it may still fit.
  if (length + kSubfieldHead + data.size() >= kSubfieldMax) {
    textCut_ = true;
    return;
  }
  uint8_t* p = header_.get() + kFixedSize + length;
  shared::PutU16(p, id);
  shared::PutU16(p + 2, 0);
  shared::PutU32(p + 4, static_cast<uint32_t>(data.size()));
  if (!data.empty()) std::memcpy(p + kSubfieldHead, data.data(), data.size());
  SetHdrField(kHdrSubfieldLen, length + static_cast<uint32_t>(kSubfieldHead + data.size()));
}

void JamArea::BeginMessage() {
  DiscardSpill();
  textLength_ = 0;
  textCut_ = false;
  spilled_ = 0;
  ioError_ = 0;
  std::memset(header_.get(), 0, kFixedSize + kSubfieldMax);
  SetHdrField(kHdrMsgIdCrc, kNoCrc);
  SetHdrField(kHdrReplyCrc, kNoCrc);
  SetHdrField(kHdrPasswordCrc, kNoCrc);
  kludgeBytes_ = 0;
  from_.clear();
  to_.clear();
  subject_.clear();
  orig_ = {};
  dest_ = {};
  date_ = DateText(CurrentDateTime());
  time_ = TimeText(CurrentDateTime()).substr(0, 5);
  // A reader's wrap state must not make Save end an empty text with a return.
  lastLineWrapped_ = false;
  headerOffset_ = 0;
  kludges_.clear();
  storedLength_ = 0;
  textPosition_ = 0;
  blockBytes_ = 0;
}

void JamArea::SetDestAddress(const FidoAddress& address) {
  dest_ = address;
}
void JamArea::SetOrigAddress(const FidoAddress& address) {
  orig_ = address;
}
void JamArea::SetFrom(std::string_view name) {
  from_ = CutTo(name, kNameMax);
}
void JamArea::SetTo(std::string_view name) {
  to_ = CutTo(name, kNameMax);
}
void JamArea::SetSubject(std::string_view subject) {
  subject_ = CutTo(subject, kSubjectMax);
}
void JamArea::SetCost(uint16_t cost) {
  SetHdrField(kHdrCost, cost);
}
void JamArea::SetReplyTo(int32_t number) {
  SetHdrField(kHdrReplyTo, static_cast<uint32_t>(number));
}
void JamArea::SetFirstReply(int32_t number) {
  SetHdrField(kHdrFirstReply, static_cast<uint32_t>(number));
}
void JamArea::SetNextReply(int32_t number) {
  SetHdrField(kHdrNextReply, static_cast<uint32_t>(number));
}
void JamArea::SetDate(std::string_view date) {
  date_ = CutTo(date, 8);
}
void JamArea::SetTime(std::string_view time) {
  time_ = CutTo(time, 5);
}
void JamArea::SetLocal(bool on) {
  SetAttr(kAttrLocal, on);
}
void JamArea::SetReceived(bool on) {
  SetAttr(kAttrReceived, on);
}
void JamArea::SetPrivate(bool on) {
  SetAttr(kAttrPrivate, on);
}
void JamArea::SetCrash(bool on) {
  SetAttr(kAttrCrash, on);
}
void JamArea::SetKillSent(bool on) {
  SetAttr(kAttrKillSent, on);
}
void JamArea::SetSent(bool on) {
  SetAttr(kAttrSent, on);
}
void JamArea::SetFileAttach(bool on) {
  SetAttr(kAttrFileAttach, on);
}
void JamArea::SetReceiptRequest(bool on) {
  SetAttr(kAttrReceiptRequest, on);
}
void JamArea::SetAuditRequest(bool on) {
  SetAttr(kAttrAuditRequest, on);
}
void JamArea::SetIsReceipt(bool) {}
void JamArea::SetFileRequest(bool on) {
  SetAttr(kAttrFileRequest, on);
}

void JamArea::WriteKludge(std::string_view line) {
  if (!line.empty() && line[0] == '\x01') line.remove_prefix(1);
  if (StartsWith(line, "PID")) {
    AddSubfield(kPid, KludgeValue(line, 3, 40));
  } else if (StartsWith(line, "MSGID")) {
    const std::string id = KludgeValue(line, 5, 100);
    AddSubfield(kMsgId, id);
    SetHdrField(kHdrMsgIdCrc, JamNameCrc(id));
  } else if (StartsWith(line, "INTL") || StartsWith(line, "TOPT") || StartsWith(line, "FMPT")) {
    return;  // the addresses travel in their own subfields
  } else if (StartsWith(line, "REPLY")) {
    // From just after the word, so that "REPLY:x" keeps its x.
    const std::string id = KludgeValue(line, 5, 100);
    AddSubfield(kReplyId, id);
    SetHdrField(kHdrReplyCrc, JamNameCrc(id));
  } else if (StartsWith(line, "PATH")) {
    AddSubfield(kPath, KludgeValue(line, 4, 0));
  } else {
    AddSubfield(kUnknownKludge, TrimBoth(line, ' '));
  }
  kludgeBytes_ = SubfieldLength();
}

void JamArea::DiscardSpill() {
  spill_.Close();
  spillMemory_.clear();
  spillMemory_.shrink_to_fit();
  spillInMemory_ = false;
  textLost_ = false;
}

// Takes what the spill file holds back into memory after a write to it failed.
bool JamArea::HoldSpillInMemory() {
  spillMemory_.assign(spilled_, '\0');
  size_t got = 0;
  bool ok =
      spill_.Seek(0) == 0 &&
      (spilled_ == 0 || (spill_.Read(spillMemory_.data(), spilled_, &got) == 0 && got == spilled_));
  spill_.Close();
  spillInMemory_ = true;
  return ok;
}

void JamArea::SpillBuffer() {
  const size_t count = textLength_ - spilled_;
  if (!spillInMemory_ && !spill_.IsOpen()) {
    std::string name;
    int rc = platform::CreateUniqueFile(platform::CurrentDirectory(), &spill_, &name);
    if (rc == 0) {
      // The open handle keeps the file: nothing is left behind, even by a killed poster.
      platform::RemoveFile(name);
    } else {
      ioError_ = static_cast<uint16_t>(rc);
      spillInMemory_ = true;  // no spill file here: the text is held in memory
    }
  }
  if (!spillInMemory_) {
    int rc = spill_.Write(text_.get(), count);
    if (rc != 0) {
      ioError_ = static_cast<uint16_t>(rc);
      if (!HoldSpillInMemory()) textLost_ = true;
    }
  }
  if (spillInMemory_) spillMemory_.append(reinterpret_cast<const char*>(text_.get()), count);
  spilled_ = textLength_;
}

void JamArea::WriteChar(uint8_t c) {
  if (textLength_ == UINT32_MAX) {  // no more than the text's 32-bit length can count
    textCut_ = true;
    return;
  }
  if (textLength_ - spilled_ >= kTextBuffer) SpillBuffer();
  text_[textLength_ - spilled_] = c;
  ++textLength_;
  if (c == 13) {
    lastLineWrapped_ = false;
  } else if (c != 10) {
    lastLineWrapped_ = true;
  }
}

void JamArea::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void JamArea::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
}

}  // namespace veldc::poster
