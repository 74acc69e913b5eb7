// Saving a message: text, header and index record appended under the lock, then the
// counters. A journal written before the first append lets a failed save be cut back
// at once and a killed one be undone (or completed) by the next writer.

#include <cstring>

#include "platform/dos_error.h"
#include "platform/signals.h"
#include "poster/bases/jam_area.h"
#include "poster/crc32.h"
#include "poster/date_time.h"
#include "poster/file_ops.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace jam;

// The state of the base before a save, as the journal holds it.
struct JamArea::Journal {
  static constexpr size_t kSize = 32;
  static constexpr uint8_t kMagic[4] = {'V', 'J', 'S', '1'};

  uint32_t textSize = 0;
  uint32_t headerSize = 0;
  uint32_t indexRecords = 0;
  uint32_t active = 0;
  uint32_t modCounter = 0;
  uint32_t number = 0;

  static uint32_t Check(const uint8_t* bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < kSize - 4; ++i) crc = Crc32Update(bytes[i], crc);
    return ~crc;
  }
  void Encode(uint8_t* bytes) const {
    std::memcpy(bytes, kMagic, 4);
    const uint32_t fields[] = {textSize, headerSize, indexRecords, active, modCounter, number};
    for (size_t i = 0; i < 6; ++i) shared::PutU32(bytes + 4 + 4 * i, fields[i]);
    shared::PutU32(bytes + kSize - 4, Check(bytes));
  }
  bool Decode(const uint8_t* bytes) {
    if (std::memcmp(bytes, kMagic, 4) != 0) return false;
    if (shared::GetU32(bytes + kSize - 4) != Check(bytes)) return false;
    uint32_t* fields[] = {&textSize, &headerSize, &indexRecords, &active, &modCounter, &number};
    for (size_t i = 0; i < 6; ++i) *fields[i] = shared::GetU32(bytes + 4 + 4 * i);
    return true;
  }
};

namespace {

int64_t SizeOf(DosFile& file, uint16_t* rc) {
  int64_t size = 0;
  int err = file.Handle().Size(&size);
  if (err != 0 && *rc == 0) *rc = static_cast<uint16_t>(err);
  return size;
}

}  // namespace

void JamArea::PrepareHeader() {
  std::memcpy(header_.get(), kSignature, sizeof kSignature);
  shared::PutU16(header_.get() + kHdrRevision, 1);
  uint32_t attr = HdrField(kHdrAttribute) & ~(kAttrTypeLocal | kAttrTypeEcho | kAttrTypeNet);
  switch (mailType_) {
    case MailType::kLocal:
      attr |= kAttrTypeLocal;
      break;
    case MailType::kEcho:
      attr |= kAttrTypeEcho;
      break;
    case MailType::kNet:
      attr |= kAttrTypeNet;
      break;
  }
  SetHdrField(kHdrAttribute, attr);
  SetHdrField(kHdrDateProcessed, static_cast<uint32_t>(PackedToUnix(CurrentDateTime())));
  const DateTime written = ParseDateAndTime(date_, time_);
  SetHdrField(kHdrDateWritten, static_cast<uint32_t>(DateTimeToUnix(written)));

  // The header fields follow the control lines; a Save tried again adds them once.
  SetHdrField(kHdrSubfieldLen, kludgeBytes_);
  if (!to_.empty()) AddSubfield(kReceiverName, to_);
  if (!from_.empty()) AddSubfield(kSenderName, from_);
  if (!subject_.empty())
    AddSubfield(Attr(kAttrFileRequest) ? kFileRequestSubject : kSubject, subject_);
  if (!(dest_ == FidoAddress{})) AddSubfield(kDestAddress, AddressText(dest_));
  if (!(orig_ == FidoAddress{})) AddSubfield(kOrigAddress, AddressText(orig_));
}

uint16_t JamArea::AppendText(uint32_t at) {
  if (!SeekRecord(jdt_, at)) return LastError();
  if (spilled_ > 0 && spillInMemory_) {
    if (!WriteWithRetry(jdt_, spillMemory_.data(), spillMemory_.size())) return LastError();
  } else if (spilled_ > 0) {
    if (spill_.Seek(0) != 0) return platform::kDosReadFault;
    for (uint32_t copied = 0; copied < spilled_;) {
      size_t want = spilled_ - copied < kCopyBlock ? spilled_ - copied : kCopyBlock;
      size_t got = 0;
      if (spill_.Read(block_.get(), want, &got) != 0 || got != want) return platform::kDosReadFault;
      if (!WriteWithRetry(jdt_, block_.get(), got)) return LastError();
      copied += static_cast<uint32_t>(got);
    }
  }
  const size_t rest = textLength_ - spilled_;
  if (rest > 0 && !WriteWithRetry(jdt_, text_.get(), rest)) return LastError();
  return 0;
}

uint16_t JamArea::WriteJournal(const Journal& journal) {
  uint8_t bytes[Journal::kSize];
  journal.Encode(bytes);
  int rc = WriteBlockAt(PathOf(kJournalExt), bytes, sizeof bytes, 0);
  if (rc != 0) EraseFile(PathOf(kJournalExt));
  return static_cast<uint16_t>(rc);
}

// Cuts the files back to their lengths before the save.
uint16_t JamArea::RollBack(const Journal& journal) {
  uint16_t rc = 0;
  const std::pair<DosFile*, uint32_t> cuts[] = {
      {&jdx_, journal.indexRecords}, {&jhr_, journal.headerSize}, {&jdt_, journal.textSize}};
  for (const auto& [file, records] : cuts) {
    uint32_t now = 0;
    if (!RecordCount(*file, &now)) {
      if (rc == 0) rc = LastError();
      continue;
    }
    int64_t bytes = 0;
    if (!SizeInBytes(*file, &bytes)) {
      if (rc == 0) rc = LastError();
      continue;
    }
    // A torn record past the last whole one is cut off too.
    if ((now > records || bytes > int64_t{records} * static_cast<int64_t>(file->RecordSize())) &&
        !TruncateRecords(*file, records) && rc == 0)
      rc = LastError();
  }
  return rc;
}

// Under the lock: a journal left behind means a writer died in the middle of a save.
uint16_t JamArea::Recover() {
  const std::string path = PathOf(kJournalExt);
  if (!FileExists(path)) return 0;
  uint8_t bytes[Journal::kSize];
  Journal journal;
  // A journal that is not whole was cut short before anything was appended. One that
  // puts the header file's end inside the information block was never written by a
  // save (that end is always past it): cutting back to it would wipe the base.
  if (ReadBlockAt(path, bytes, sizeof bytes, 0) == 0 && journal.Decode(bytes) &&
      journal.headerSize >= kInfoSize) {
    uint32_t records = 0;
    if (!RecordCount(jdx_, &records)) return LastError();
    uint8_t index[kIndexSize] = {};
    const bool indexed = records > journal.indexRecords && SeekRecord(jdx_, journal.indexRecords) &&
                         ReadWithRetry(jdx_, index, 1) &&
                         shared::GetU32(index + kIndexOffset) == journal.headerSize;
    if (indexed) {
      // The message is complete; only the counters may not have been written.
      if (InfoField(kInfoActive) == journal.active &&
          InfoField(kInfoModCounter) == journal.modCounter) {
        SetInfoField(kInfoActive, journal.active + 1);
        SetInfoField(kInfoModCounter, journal.modCounter + 1);
        if (!WriteInfo()) return LastError();
      }
    } else if (records == journal.indexRecords) {
      uint16_t rc = RollBack(journal);
      if (rc != 0) return rc;
    } else {
      // Another program appended after it: the header left there must not look live.
      uint8_t fixed[kFixedSize];
      if (SeekRecord(jhr_, journal.headerSize) && ReadWithRetry(jhr_, fixed, 1 * kFixedSize) &&
          HasSignature(fixed) && shared::GetU32(fixed + kHdrNumber) == journal.number) {
        shared::PutU32(fixed + kHdrAttribute, shared::GetU32(fixed + kHdrAttribute) | kAttrDeleted);
        if (!SeekRecord(jhr_, journal.headerSize) || !WriteWithRetry(jhr_, fixed, kFixedSize))
          return LastError();
      }
    }
  }
  // A journal that stays is no reason to refuse: the next save writes its own over
  // it, and each state one can describe is recognised above.
  EraseFile(path);
  return 0;
}

bool JamArea::JournalStart(uint32_t* headerSize) {
  uint8_t bytes[Journal::kSize];
  Journal journal;
  if (ReadBlockAt(PathOf(kJournalExt), bytes, sizeof bytes, 0) != 0 || !journal.Decode(bytes))
    return false;
  *headerSize = journal.headerSize;
  return true;
}

uint16_t JamArea::SaveLocked() {
  uint16_t rc = Recover();
  if (rc == 0) rc = CheckBase();
  if (rc != 0) return rc;
  const int64_t textSize = SizeOf(jdt_, &rc);
  const int64_t headerSize = SizeOf(jhr_, &rc);
  const int64_t indexSize = SizeOf(jdx_, &rc);
  if (rc != 0) return rc;
  const uint32_t headerBytes = static_cast<uint32_t>(kFixedSize) + SubfieldLength();
  const int64_t records = indexSize / static_cast<int64_t>(kIndexSize);
  if (textSize + textLength_ > int64_t{UINT32_MAX} ||
      headerSize + headerBytes > int64_t{UINT32_MAX} ||
      int64_t{BaseNumber()} + records > int64_t{INT32_MAX})
    return kJamFull;

  Journal journal;
  journal.textSize = static_cast<uint32_t>(textSize);
  journal.headerSize = static_cast<uint32_t>(headerSize);
  journal.indexRecords = static_cast<uint32_t>(records);
  journal.active = InfoField(kInfoActive);
  journal.modCounter = InfoField(kInfoModCounter);
  journal.number = BaseNumber() + journal.indexRecords;
  SetHdrField(kHdrNumber, journal.number);
  SetHdrField(kHdrTextOffset, journal.textSize);
  SetHdrField(kHdrTextLength, textLength_);
  rc = WriteJournal(journal);
  if (rc != 0) return rc;

  // Text and header first, the index record last: until it is there, nothing the
  // save wrote can be reached.
  rc = AppendText(journal.textSize);
  if (rc == 0 &&
      (!SeekRecord(jhr_, journal.headerSize) || !WriteWithRetry(jhr_, header_.get(), headerBytes)))
    rc = LastError();
  if (rc == 0) {
    uint8_t index[kIndexSize];
    shared::PutU32(index + kIndexCrc, JamNameCrc(to_));
    shared::PutU32(index + kIndexOffset, journal.headerSize);
    if (!SeekRecord(jdx_, journal.indexRecords) || !WriteWithRetry(jdx_, index, 1))
      rc = LastError();
  }
  if (rc == 0) {
    SetInfoField(kInfoActive, journal.active + 1);
    SetInfoField(kInfoModCounter, journal.modCounter + 1);
    if (!WriteInfo()) rc = LastError();
  }
  if (rc != 0) {
    SetInfoField(kInfoActive, journal.active);
    SetInfoField(kInfoModCounter, journal.modCounter);
    WriteInfo();  // what a half write of the block may have changed
    // Cut back, the journal goes; otherwise the next writer finishes the job.
    if (RollBack(journal) == 0) EraseFile(PathOf(kJournalExt));
    return rc;
  }
  // The message is in. A journal that could not be erased describes a complete save,
  // which the next writer recognises and writes over.
  EraseFile(PathOf(kJournalExt));
  headerOffset_ = journal.headerSize;
  current_ = static_cast<int32_t>(journal.number);
  return 0;
}

uint16_t JamArea::Save() {
  if (!opened_) return kFileNotOpen;
  if (readOnly_) return platform::kDosAccessDenied;
  if (textLost_) return ioError_;
  if (lastLineWrapped_) {
    WriteChar(13);
    WriteChar(10);
  }
  PrepareHeader();
  uint16_t rc = TakeLock();
  if (rc != 0) return rc;
  // From the first write on, a hang-up or a termination request waits until the base
  // is whole again; the wait for the lock before it can still be broken off.
  platform::EndSignalsDeferred held;
  rc = SaveLocked();
  // The counters went out with the message; the release only gives up the lock. Once
  // the message is in, a failed release must not make the caller post it again: the
  // lock goes with the file when the base is closed.
  const uint16_t released = ReleaseLock();
  if (rc == 0) unlockError_ = released;
  return rc;
}

}  // namespace veldc::poster
