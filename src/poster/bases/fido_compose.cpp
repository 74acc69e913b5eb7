// Composing a message in its temporary file and saving it under its number.

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "poster/bases/fido_area.h"
#include "poster/date_time.h"
#include "poster/dos_file.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace fido;

namespace {

// zone:net/node: points never go into an INTL line.
std::string ZoneNetNode(const FidoAddress& a) {
  FidoAddress without = a;
  without.Point = 0;
  return AddressText(without);
}

uint16_t FailureCode() {
  uint16_t code = LastError();
  return code != 0 ? code : static_cast<uint16_t>(platform::kDosWriteFault);
}

}  // namespace

void FidoArea::DiscardComposed() {
  if (!composing_) return;
  // Erased while still held, so that nobody can take it for a killed composer's first.
  EraseFile(tempName_);
  compose_->Close();
  composing_ = false;
  tempName_.clear();
}

void FidoArea::Put(uint32_t offset, const void* bytes, size_t count) {
  if (offset < kHeaderSize) {
    size_t inHeader = std::min(count, kHeaderSize - offset);
    std::memcpy(hdr_ + offset, bytes, inHeader);
  }
  if (!composing_ || error_ != 0) return;
  // The first failure is kept for Save, which then refuses the message.
  if (!compose_->Seek(offset) || !compose_->Write(bytes, count)) error_ = FailureCode();
}

void FidoArea::PutWord(uint32_t offset, uint16_t value) {
  uint8_t bytes[2];
  shared::PutU16(bytes, value);
  Put(offset, bytes, 2);
}

void FidoArea::PutText(uint32_t offset, size_t slot, std::string_view text) {
  std::string field(CutTo(text, slot - 1));
  field.push_back('\0');
  Put(offset, field.data(), field.size());
}

void FidoArea::SetAttribute(uint16_t bit, bool on) {
  // Each bit lives in one byte of the word; only that byte is read and written back.
  const uint32_t offset = kAttribute + (bit > 0xFF ? 1 : 0);
  const uint8_t mask = static_cast<uint8_t>(bit > 0xFF ? bit >> 8 : bit);
  uint8_t byte = hdr_[offset];
  if (composing_ && error_ == 0) {
    uint8_t stored = 0;
    size_t got = 0;
    if (compose_->Seek(offset) && compose_->Read(&stored, 1, &got) && got == 1) byte = stored;
  }
  byte = static_cast<uint8_t>(on ? byte | mask : byte & ~mask);
  Put(offset, &byte, 1);
}

void FidoArea::BeginMessage() {
  error_ = 0;
  textPosition_ = kHeaderSize;
  orig_ = {};
  dest_ = {};
  date_.clear();
  time_.clear();
  std::memset(hdr_, 0, sizeof hdr_);
  DiscardComposed();
  CloseRead();
  // Before the temporary file changes the directory.
  if (!listedForSaving_) {
    TakeRecordedHighest();
  } else {
    fresh_ =
        recordedStamp_.valid && platform::SameStamp(platform::StampOf(location_), recordedStamp_);
  }
  tempName_ = NewTempFile(location_);
  if (tempName_.empty()) {
    error_ = kFidoNoTempName;
    return;
  }
  // Read-write, denying all others: the hold tells a live composer's file from the
  // file of one that was killed.
  if (!compose_->Open(tempName_, kComposeMode)) {
    error_ = kFidoNoTempFile;
    EraseFile(tempName_);
    tempName_.clear();
    return;
  }
  composing_ = true;
  Put(0, hdr_, kHeaderSize);
}

void FidoArea::WriteChar(uint8_t c) {
  if (!composing_) return;
  Put(textPosition_, &c, 1);
  ++textPosition_;
}

void FidoArea::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void FidoArea::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
}

void FidoArea::StartLine() {
  if (!composing_ || textPosition_ <= kHeaderSize) return;
  uint8_t last = 13;
  size_t got = 0;
  if (compose_->Seek(textPosition_ - 1) && compose_->Read(&last, 1, &got) && got == 1 && last == 13)
    return;
  WriteChar(13);
}

void FidoArea::SetOrigAddress(const FidoAddress& a) {
  orig_ = a;
  PutWord(kOrigNet, static_cast<uint16_t>(a.Net));
  PutWord(kOrigNode, static_cast<uint16_t>(a.Node));
  if (a.Point != 0) {
    StartLine();
    WriteLine(
        "\x01"
        "FMPT " +
        NumberText(a.Point));
  }
  if (dest_.Zone != 0) {
    StartLine();
    WriteLine("\x01INTL " + ZoneNetNode(dest_) + " " + ZoneNetNode(orig_));
  }
}

void FidoArea::SetDestAddress(const FidoAddress& a) {
  dest_ = a;
  PutWord(kDestNet, static_cast<uint16_t>(a.Net));
  PutWord(kDestNode, static_cast<uint16_t>(a.Node));
  if (a.Point != 0) {
    StartLine();
    WriteLine("\x01TOPT " + NumberText(a.Point));
  }
  if (orig_.Zone != 0) {
    StartLine();
    WriteLine("\x01INTL " + ZoneNetNode(dest_) + " " + ZoneNetNode(orig_));
  }
}

void FidoArea::SetFrom(std::string_view name) {
  PutText(kFrom, kNameSlot, name);
}
void FidoArea::SetTo(std::string_view name) {
  PutText(kTo, kNameSlot, name);
}
void FidoArea::SetSubject(std::string_view subject) {
  PutText(kSubject, kSubjectSlot, subject);
}
void FidoArea::SetCost(uint16_t cost) {
  PutWord(kCost, cost);
}
void FidoArea::SetReplyTo(int32_t number) {
  PutWord(kReplyTo, static_cast<uint16_t>(number));
}
void FidoArea::SetFirstReply(int32_t number) {
  PutWord(kNextReply, static_cast<uint16_t>(number));
}

void FidoArea::SetDate(std::string_view date) {
  date_ = PadLeft(date, '0', 8);
  std::string slot = DateSlotText(date_);
  Put(kDateText, slot.data(), slot.size());
}

void FidoArea::SetTime(std::string_view time) {
  time_ = PadLeft(time, '0', 5);
  std::string slot = time_ + ":00";
  slot.push_back('\0');
  Put(kTimeText, slot.data(), slot.size());
}

void FidoArea::SetLocal(bool on) {
  SetAttribute(kLocal, on);
}
void FidoArea::SetReceived(bool on) {
  SetAttribute(kReceived, on);
}
void FidoArea::SetPrivate(bool on) {
  SetAttribute(kPrivate, on);
}
void FidoArea::SetCrash(bool on) {
  SetAttribute(kCrash, on);
}
void FidoArea::SetKillSent(bool on) {
  SetAttribute(kKillSent, on);
}
void FidoArea::SetSent(bool on) {
  SetAttribute(kSent, on);
}
void FidoArea::SetFileAttach(bool on) {
  SetAttribute(kFileAttach, on);
}
void FidoArea::SetReceiptRequest(bool on) {
  SetAttribute(kReceiptRequest, on);
}
void FidoArea::SetAuditRequest(bool on) {
  SetAttribute(kAuditRequest, on);
}
void FidoArea::SetIsReceipt(bool on) {
  SetAttribute(kIsReceipt, on);
}
void FidoArea::SetFileRequest(bool on) {
  SetAttribute(kFileRequest, on);
}

void FidoArea::WriteStamps() {
  // DOS date word first, then the time word: the order readers of this header expect.
  const uint32_t arrived = CurrentDateTime();
  PutWord(kDateArrived, static_cast<uint16_t>(arrived >> 16));
  PutWord(kDateArrived + 2, static_cast<uint16_t>(arrived));

  const uint32_t packed = PackDateTime(ParseDateAndTime(date_, time_));
  PutWord(kDateWritten, static_cast<uint16_t>(packed >> 16));
  PutWord(kDateWritten + 2, static_cast<uint16_t>(packed));
}

uint16_t FidoArea::GiveNumber() {
  // A directory that cannot be searched still gets numbers from 2 up: the rename finds
  // the free one.
  if (!ListForSaving()) highestSaved_ = 1;
  for (int32_t number = highestSaved_ + 1;; ++number) {
    // Reply links hold 16 bits: a number past 65535 would come out as 0 and up again.
    if (number > kHighestNumber) return kFidoNumbersUsedUp;
    // The listing saw every number in any case, so the new name needs no second look.
    const int rc = platform::RenameFileToNewName(tempName_, PathOf(MessageFileName(number)));
    if (rc == 0) {
      current_ = number;
      highestSaved_ = number;
      return 0;
    }
    // The rename never replaces a file: another writer has just taken this number
    // (or holds it under two spellings of its name), so the next one is tried.
    const bool taken = rc == platform::kDosFileExists ||
                       (rc == platform::kDosFileNotFound && FileExists(tempName_));
    if (!taken) return static_cast<uint16_t>(rc);
    if (highestFromRecord_) {
      // The record missed another writer's messages: the directory is listed after all.
      listedForSaving_ = false;
      if (ListForSaving()) number = std::max(number, highestSaved_);
      highestFromRecord_ = false;
    }
  }
}

uint16_t FidoArea::Save() {
  if (!composing_) return error_ != 0 ? error_ : kFileNotOpen;
  WriteStamps();
  uint16_t rc = error_;
  if (rc == 0 && !(CommitAfterSave() ? compose_->Commit() : compose_->Flush())) rc = FailureCode();
  // The file is renamed while still held, so that it is never without its hold under
  // the temporary name.
  if (rc == 0) rc = GiveNumber();
  if (rc != 0) {
    // Nothing of a message that could not be saved stays in the directory.
    DiscardComposed();
    return rc;
  }
  // Everything was written before the rename; the message is saved whatever the close
  // says now.
  compose_->Close();
  composing_ = false;
  tempName_.clear();
  if (!swept_) {
    swept_ = true;
    RemoveDeadComposerFiles();
  }
  RecordHighest();
  return 0;
}

}  // namespace veldc::poster
