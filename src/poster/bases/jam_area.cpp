// Construction, opening, creating and locking a JAM base.

#include "poster/bases/jam_area.h"

#include <cstring>
#include <new>

#include "platform/dos_error.h"
#include "poster/date_time.h"
#include "poster/file_ops.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace jam;

// The four buffers come zeroed and are checked together: if one is missing, the unique_ptrs free
// the rest and the caller gets nullptr. A failed allocation of the object itself also ends as an
// empty pointer.
std::unique_ptr<JamArea> JamArea::Make() {
  std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[kFixedSize + kSubfieldMax]());
  std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[kTextBuffer]());
  std::unique_ptr<uint8_t[]> index(new (std::nothrow) uint8_t[kIndexCache * kIndexSize]());
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCopyBlock]());
  if (!header || !text || !index || !block) return nullptr;
  return std::unique_ptr<JamArea>(new (std::nothrow) JamArea(std::move(header), std::move(text),
                                                             std::move(index), std::move(block)));
}

JamArea::JamArea(std::unique_ptr<uint8_t[]> header, std::unique_ptr<uint8_t[]> text,
                 std::unique_ptr<uint8_t[]> index, std::unique_ptr<uint8_t[]> block)
    : header_(std::move(header)),
      text_(std::move(text)),
      index_(std::move(index)),
      block_(std::move(block)) {}

JamArea::~JamArea() {
  DiscardSpill();
}

void JamArea::SetLocation(std::string_view location) {
  location_ = CutTo(location, kLocationMax);
  AssignFile(jhr_, PathOf(kHeaderExt));
  AssignFile(jdt_, PathOf(kTextExt));
  AssignFile(jdx_, PathOf(kIndexExt));
}

uint32_t JamArea::InfoField(size_t offset) const {
  return shared::GetU32(info_ + offset);
}
void JamArea::SetInfoField(size_t offset, uint32_t value) {
  if (InfoField(offset) != value) infoDirty_ = true;
  shared::PutU32(info_ + offset, value);
}
uint32_t JamArea::BaseNumber() const {
  return InfoField(kInfoBaseNumber);
}
uint32_t JamArea::ModificationCounter() const {
  return InfoField(kInfoModCounter);
}

uint16_t JamArea::Open() {
  if (opened_) Close();
  cacheFirst_ = -10;
  cacheCount_ = 0;
  DiscardSpill();
  textLength_ = 0;
  spilled_ = 0;
  headerOffset_ = 0;
  infoDirty_ = false;
  damage_.clear();
  unindexed_.clear();
  if (readOnly_) return OpenReadOnly();
  jhr_.SetOpenMode(0x42);
  if (!ResetWithRetry(jhr_, 1)) return LastError();
  // Byte 0 is the writers' lock; the rest of the block can be read while it is held.
  uint16_t rc = 0;
  if (!SeekRecord(jhr_, 1) || !ReadWithRetry(jhr_, info_ + 1, kInfoSize - 1)) rc = LastError();
  info_[0] = kSignature[0];
  if (rc == kShortRead || (rc == 0 && !HasSignature(info_))) rc = kJamNotJam;
  if (rc == 0) {
    jdt_.SetOpenMode(0x42);
    if (!ResetWithRetry(jdt_, 1)) {
      rc = LastError();
      if (rc == platform::kDosFileNotFound) rc = CreateMissingText();
    }
  }
  if (rc == 0) {
    jdx_.SetOpenMode(0x42);
    if (!ResetWithRetry(jdx_, kIndexSize)) rc = LastError();
  }
  if (rc != 0) {
    for (DosFile* f : {&jhr_, &jdt_, &jdx_}) CloseFile(*f);
    return rc;
  }
  opened_ = true;
  return 0;
}

// A base a mail editor made holds its header file, an empty index and no text file
// until the first message: the text file is made under the lock, and only while no
// header could point into it.
uint16_t JamArea::CreateMissingText() {
  if (LockWithRetry(jhr_, 0, 1) != 0) return platform::kDosAccessDenied;
  uint16_t rc = 0;
  int64_t size = 0;
  if (!SizeInBytes(jhr_, &size)) {
    rc = LastError();
  } else if (size > static_cast<int64_t>(kInfoSize)) {
    rc = platform::kDosFileNotFound;  // texts of stored messages are gone
  } else if (!OpenOrCreateWithRetry(jdt_, 1)) {
    rc = LastError();
  }
  const int unlocked = UnlockRegion(jhr_, 0, 1);
  if (unlocked != 0 && rc == 0) rc = static_cast<uint16_t>(unlocked);
  return rc;
}

// For reading only: no sharing denied, no create, no wait; what is damaged is noted.
uint16_t JamArea::OpenReadOnly() {
  for (DosFile* f : {&jhr_, &jdt_, &jdx_}) f->SetOpenMode(0x40);
  if (!TryReset(jhr_, 1)) return LastError();
  size_t got = 0;
  if (!SeekRecord(jhr_, 0) || !ReadWithRetry(jhr_, info_, kInfoSize, &got)) {
    const uint16_t rc = LastError();
    CloseFile(jhr_);
    return rc;
  }
  if (got < kInfoSize) {
    NoteDamage(jhr_.Name() + " is shorter than its header information block");
    std::memset(info_ + got, 0, kInfoSize - got);
  } else if (!HasSignature(info_)) {
    NoteDamage(jhr_.Name() + " does not start with the JAM signature");
  }
  // A base without a text file yet has no text to show; one without an index none
  // of its messages can be reached.
  if (!TryReset(jdt_, 1) && LastError() != platform::kDosFileNotFound) {
    NoteDamage(jdt_.Name() + " cannot be read (" + std::to_string(LastError()) + ")");
  }
  if (!TryReset(jdx_, kIndexSize)) {
    NoteDamage(jdx_.Name() + " cannot be read (" + std::to_string(LastError()) + ")");
  }
  opened_ = true;
  // Nothing is written through a read-only open: its headers can be read in blocks.
  jhr_.SetReadAhead(kReadAheadBlock);
  CheckBase();
  return 0;
}

uint16_t JamArea::Close() {
  DiscardSpill();
  uint16_t result = 0;
  for (DosFile* f : {&jhr_, &jdt_, &jdx_})
    if (!CloseFile(*f) && result == 0) result = LastError();
  opened_ = false;
  lockDepth_ = 0;  // closing the .JHR file dropped the lock
  infoDirty_ = false;
  return result;
}

uint16_t JamArea::Create(uint16_t, uint16_t) {
  if (readOnly_) return platform::kDosAccessDenied;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kInfoSize]);
  if (!block) return 500;
  // The .JHR file comes last: a base counts as there once it is, so a creation cut
  // short leaves nothing that looks like a base.
  for (const char* ext : {kLastReadExt, kTextExt, kIndexExt}) {
    int rc = WriteBlockAt(PathOf(ext), nullptr, 0, 0);
    if (rc != 0) return static_cast<uint16_t>(rc);
  }
  DosFile jhr;
  AssignFile(jhr, PathOf(kHeaderExt));
  jhr.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(jhr, 1)) return LastError();
  if (LockWithRetry(jhr, 0, 1) != 0) return platform::kDosAccessDenied;
  uint16_t result = 0;
  int64_t size = 0;
  if (jhr.Handle().Size(&size) != 0) {
    result = platform::kDosReadFault;
  } else if (size != 0) {
    // A fresh block over a base that holds messages would renumber and miscount them.
    result = platform::kDosFileExists;
  } else {
    EncodeFreshInfo(block.get(), static_cast<uint32_t>(PackedToUnix(CurrentDateTime())));
    if (!SeekRecord(jhr, 0) || !WriteWithRetry(jhr, block.get(), kInfoSize)) {
      result = LastError();
      TruncateRecords(jhr, 0);
    }
  }
  UnlockRegion(jhr, 0, 1);
  if (!CloseFile(jhr) && result == 0) result = LastError();
  if (result == 0) EraseFile(PathOf(kJournalExt));  // of a base that was removed
  return result;
}

bool JamArea::Exists() {
  return FileExists(PathOf(kHeaderExt));
}

uint16_t JamArea::TakeLock() {
  if (lockDepth_ > 0) {
    ++lockDepth_;
    return 0;
  }
  if (!opened_) return kFileNotOpen;
  if (readOnly_) return platform::kDosAccessDenied;
  if (LockWithRetry(jhr_, 0, 1) != 0) return platform::kDosAccessDenied;
  // Other writers may have posted since the block was read.
  uint8_t block[kInfoSize];
  uint16_t rc = 0;
  if (!SeekRecord(jhr_, 0) || !ReadWithRetry(jhr_, block, kInfoSize)) {
    rc = LastError() == kShortRead ? kJamNotJam : LastError();
  } else if (!HasSignature(block)) {
    rc = kJamNotJam;
  }
  if (rc != 0) {
    // Nothing was written under it: the refusal is the news, not a failed release.
    UnlockRegion(jhr_, 0, 1);
    return rc;
  }
  std::memcpy(info_, block, kInfoSize);
  infoDirty_ = false;
  lockDepth_ = 1;
  return 0;
}

bool JamArea::Lock() {
  return TakeLock() == 0;
}

bool JamArea::WriteInfo() {
  if (!SeekRecord(jhr_, 0) || !WriteWithRetry(jhr_, info_, kInfoSize)) return false;
  infoDirty_ = false;
  return true;
}

// The block goes back only when it changed since it was read or written: a Save
// writes it itself as its last step. 0, or the code of the first step that failed.
uint16_t JamArea::ReleaseLock() {
  if (lockDepth_ == 0) return 0;
  if (--lockDepth_ > 0) return 0;
  uint16_t rc = 0;
  if (infoDirty_ && !WriteInfo()) rc = LastError();
  const int unlocked = UnlockRegion(jhr_, 0, 1);
  if (unlocked != 0 && rc == 0) rc = static_cast<uint16_t>(unlocked);
  return rc;
}

bool JamArea::Unlock() {
  return ReleaseLock() == 0;
}

// A record count that cannot be had is a failed read, not an empty base: ReadError
// says so, and the walk finds nothing.
int32_t JamArea::GetHighNumber() {
  uint32_t records = 0;
  if (!opened_ || !jdx_.IsOpen()) {
    if (opened_) readError_ = kFileNotOpen;
  } else if (!RecordCount(jdx_, &records)) {
    readError_ = LastError();
    records = 0;
  }
  records += static_cast<uint32_t>(unindexed_.size() / kIndexSize);
  return static_cast<int32_t>(records + BaseNumber() - 1);
}

// Comes from the block in memory, so another writer's messages show only after the next Open or
// outermost Lock, while GetHighNumber counts the index records at each call.
int32_t JamArea::CountMessages() {
  return static_cast<int32_t>(InfoField(kInfoActive));
}

uint16_t JamArea::GetBoard() {
  return 0;
}

void JamArea::SetMailType(MailType type) {
  mailType_ = type;
}

const char* JamCodeText(uint16_t code) {
  switch (code) {
    case kJamFull:
      return "the message base files have reached their 4 GB limit";
    case kJamNotJam:
      return "the header file holds no JAM message base";
    case kJamNoHeader:
      return "there is no stored header at that message number";
    case kJamTextCut:
      return "the text file (.jdt) ends inside the text of a stored message: run your message "
             "base's repair tool; nothing was changed";
    case kJamHeaderDamaged:
      return "a stored message header in the header file (.jhr) is damaged: run your message "
             "base's repair tool; nothing was changed";
    case kJamIndexDamaged:
      return "an index record (.jdx) points past the end of the header file (.jhr): run your "
             "message base's repair tool; nothing was changed";
    case kJamStrayHeader:
      return "the header file (.jhr) holds a message numbered past the end of the index (.jdx): "
             "run your message base's repair tool; nothing was changed";
    default:
      return nullptr;
  }
}

}  // namespace veldc::poster
