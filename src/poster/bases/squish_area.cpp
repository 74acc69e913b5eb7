/*
 * Reads, creates and locks a Squish message base: a data file with a header and linked frames, and
 * an index file mirrored in memory. Open loads the header, the data size and the index in that
 * order. Lock loads them again, since another writer may have changed the files, and has the base
 * repaired if that is needed. The frame helpers work on byte offsets in the data file and rely on
 * the header and size loaded before. Index entries are changed in index_ and reach the file
 * through WriteIndexFrom.
 */
#include "poster/bases/squish_area.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dos_error.h"
#include "poster/file_ops.h"
#include "poster/file_search.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace squish;

namespace {

// Shared by the whole program, not kept per area: each successful ReadBaseHeader overwrites both,
// and Create takes its frame header size from here, so a new base follows the last one read.
uint16_t gHeaderLength = kDefaultHeaderLength;
uint16_t gFrameHeaderSize = kDefaultFrameHeaderSize;

// One block for a whole frame, so that frame header, message header and text lie next to each
// other in memory. The constructor sets its three pointers into it.
constexpr size_t kWorkSize = kFrameHeaderBytes + kMessageHeaderSize + kMaxText;

}  // namespace

namespace squish {
uint16_t ProgramHeaderLength() {
  return gHeaderLength;
}
uint16_t ProgramFrameHeaderSize() {
  return gFrameHeaderSize;
}
}  // namespace squish

// Returns null when any of the three allocations fails; nothing is thrown for want of memory here.
std::unique_ptr<SquishArea> SquishArea::Make() {
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kWorkSize]());
  std::unique_ptr<CachedFrame[]> cache(new (std::nothrow) CachedFrame[kFreeCacheSize]());
  if (!work || !cache) return nullptr;
  return std::unique_ptr<SquishArea>(new (std::nothrow)
                                         SquishArea(std::move(work), std::move(cache)));
}

SquishArea::SquishArea(std::unique_ptr<uint8_t[]> work, std::unique_ptr<CachedFrame[]> cache)
    : work_(std::move(work)), cache_(std::move(cache)) {
  frameImage_ = work_.get();
  xmsg_ = frameImage_ + kFrameHeaderBytes;
  text_ = xmsg_ + kMessageHeaderSize;
}

SquishArea::~SquishArea() {
  Close();
}

std::string SquishArea::PathOf(const char* ext) const {
  return location_ + ext;
}

// Records the code and hands it back. A plain return of a code leaves lastError_ as it was.
uint16_t SquishArea::Fail(uint16_t code) {
  lastError_ = code;
  return code;
}

void SquishArea::SetLocation(std::string_view location) {
  location_ = ExpandPath(location);
  // A name given with an extension stands for the base: only the last component's
  // extension goes, a dot in a directory name stays.
  const size_t nameStart = location_.find_last_of("/\\");
  // The search runs forward, so the name is cut at its first dot: BASE.OLD.SQD becomes BASE.
  const size_t dot = location_.find('.', nameStart == std::string::npos ? 0 : nameStart + 1);
  if (dot != std::string::npos) location_.resize(dot);
}

// Only the data file counts. Create writes it last, so an index left by a Create that stopped half
// way is not taken for a base.
bool SquishArea::Exists() {
  return FileExists(PathOf(kDataExt));
}

// Read-only: for reading, no sharing denied, one attempt.
uint16_t SquishArea::OpenDataFile() {
  AssignFile(data_, PathOf(kDataExt));
  data_.SetOpenMode(readOnly_ ? 0x40 : 0x42);
  // With a record size of 1 a record number is a byte offset and a record count a size in bytes;
  // ReadAt, WriteAt and RefreshDataSize depend on it.
  dataOpen_ = readOnly_ ? TryReset(data_, 1) : ResetWithRetry(data_, 1);
  return dataOpen_ ? 0 : LastError();
}

uint16_t SquishArea::OpenIndexFile() {
  AssignFile(indexFile_, PathOf(kIndexExt));
  indexFile_.SetOpenMode(readOnly_ ? 0x40 : 0x42);
  indexOpen_ = readOnly_ ? TryReset(indexFile_, kIndexEntrySize)
                         : ResetWithRetry(indexFile_, kIndexEntrySize);
  return indexOpen_ ? 0 : LastError();
}

uint16_t SquishArea::CloseDataFile() {
  if (!dataOpen_) return 0;
  // Cleared before the close, so a close that fails is not tried a second time.
  dataOpen_ = false;
  locked_ = false;  // closing the file dropped the lock
  return CloseFile(data_) ? 0 : LastError();
}

uint16_t SquishArea::CloseIndexFile() {
  if (!indexOpen_) return 0;
  indexOpen_ = false;
  return CloseFile(indexFile_) ? 0 : LastError();
}

uint16_t SquishArea::Open() {
  if (dataOpen_ && indexOpen_) return 0;
  damage_.clear();
  indexFromChain_ = false;
  if (OpenIndexFile() != 0) return Fail(kSquishNoIndexFile);
  uint16_t rc = OpenDataFile();
  if (rc == 0) rc = ReadBaseHeader();
  if (rc == kSquishBadHeader && readOnly_) {
    // The frames may still be read through the index, with the usual sizes.
    NoteDamage("the base header of " + data_.Name() + " has a length this program does not know");
    header_ = BaseHeader{};
    rc = 0;
  }
  // ValidFrame measures frames against this size, so it has to be known before anything looks at
  // the frames.
  if (rc == 0) rc = RefreshDataSize();
  if (rc != 0) {
    CloseDataFile();
    CloseIndexFile();
    return Fail(rc);
  }
  LoadIndex();  // a failure shows when a message is saved
  if (readOnly_ && index_) {
    // What a writer would repair is only reported; the index is read as it is.
    // Without the lock a save in progress looks the same as damage: the note says so.
    std::string why;
    if (NeedsRepair(&why)) {
      NoteDamage(why + " (or a poster is saving into it right now)");
      // Kept aside and put back after the call, so that readers go on with the header as it was
      // loaded.
      const BaseHeader header = header_;
      RepairBase();  // read-only, it only looks for damage it would refuse
      header_ = header;
    }
  }
  return 0;
}

uint16_t SquishArea::Close() {
  // The lock has to go while the data file is still open. Errors from closing are not returned; a
  // failed unlock stays in unlockError_.
  if (locked_) Unlock();
  CloseDataFile();
  CloseIndexFile();
  return 0;
}

uint16_t SquishArea::Create(uint16_t maxMessages, uint16_t keepDays) {
  if (dataOpen_) return kSquishCreateOpen;
  if (readOnly_) return platform::kDosAccessDenied;
  // Writing an empty header over a base would orphan every message in it.
  if (FileExists(PathOf(kDataExt))) return platform::kDosFileExists;
  BaseHeader h;
  h.length = kDefaultHeaderLength;
  h.nextUid = 1;
  h.maxMsgs = maxMessages;
  h.keepDays = keepDays;
  h.frameHeaderSize = gFrameHeaderSize;
  // There are no frames yet, so their end is the end of the header.
  h.endFrame = kDefaultHeaderLength;
  StringToChars(CutTo(location_, kBaseNameMax), kBaseNameSize, h.image.data() + kBhBaseName);
  uint8_t bytes[kDefaultHeaderLength];
  h.Encode(bytes);
  // The index first: a data file without one would not open, so a Create that
  // stops half way leaves no base that looks usable.
  int rc = WriteBlockAt(PathOf(kIndexExt), nullptr, 0, 0);
  if (rc == 0) rc = WriteBlockAt(PathOf(kLastReadExt), nullptr, 0, 0);
  if (rc == 0) rc = WriteBlockAt(PathOf(kDataExt), bytes, sizeof bytes, 0);
  return static_cast<uint16_t>(rc);
}

uint16_t SquishArea::ReadAt(uint32_t offset, void* buffer, size_t count) {
  if (!SeekRecord(data_, offset) || !ReadWithRetry(data_, buffer, count)) return LastError();
  return 0;
}

// Does not touch dataSize_: after a write past the old end, ValidFrame refuses the new frame until
// the size is brought up to date.
uint16_t SquishArea::WriteAt(uint32_t offset, const void* buffer, size_t count) {
  if (!SeekRecord(data_, offset) || !WriteWithRetry(data_, buffer, count)) return LastError();
  return 0;
}

uint16_t SquishArea::RefreshDataSize() {
  uint32_t size = 0;
  if (!RecordCount(data_, &size)) return LastError();
  dataSize_ = size;
  return 0;
}

// Reads the length word first, then that many bytes; a length of 0 stands for the default. The
// range check also keeps the second read inside the buffer. header_ and the program-wide sizes
// change only after each check has passed, so a failed read leaves the earlier values standing.
uint16_t SquishArea::ReadBaseHeader() {
  uint8_t lengthBytes[2];
  uint16_t rc = ReadAt(0, lengthBytes, sizeof lengthBytes);
  if (rc != 0) return rc;
  uint32_t length = shared::GetU16(lengthBytes);
  if (length == 0) length = kDefaultHeaderLength;
  if (length > kMaxHeaderLength || length < kMinHeaderLength) return kSquishBadHeader;
  uint8_t bytes[kMaxHeaderLength];
  rc = ReadAt(0, bytes, length);
  if (rc != 0) return rc;
  BaseHeader h;
  h.Decode(bytes, length);
  if (h.EffectiveFrameHeaderSize() < kFrameHeaderBytes) return kSquishBadHeader;
  header_ = h;
  gHeaderLength = static_cast<uint16_t>(length);
  gFrameHeaderSize = static_cast<uint16_t>(h.EffectiveFrameHeaderSize());
  return 0;
}

uint16_t SquishArea::WriteBaseHeader() {
  uint8_t bytes[kMaxHeaderLength];
  header_.Encode(bytes);
  // Writes no more than the header's own length; a full buffer would run over the first frames of
  // a base with a shorter header.
  return WriteAt(0, bytes, header_.EffectiveLength());
}

uint16_t SquishArea::ReadFrameHeader(uint32_t offset, FrameHeader& frame) {
  uint8_t bytes[kFrameHeaderBytes];
  uint16_t rc = ReadAt(offset, bytes, sizeof bytes);
  if (rc == kShortRead) return kSquishDamaged;  // a link past the end of the file
  if (rc == 0) frame.Decode(bytes);
  return rc;
}

uint16_t SquishArea::WriteFrameHeader(uint32_t offset, const FrameHeader& frame) {
  uint8_t bytes[kFrameHeaderBytes];
  frame.Encode(bytes);
  return WriteAt(offset, bytes, sizeof bytes);
}

bool SquishArea::ValidFrame(uint32_t offset, const FrameHeader& f, uint16_t type) const {
  // Summed in 64 bits: offset 4,000,000,000 with length 400,000,000 would wrap to about
  // 105,000,000 in 32 bits and could pass as inside the file.
  const uint64_t end = uint64_t{offset} + FrameHeaderSize() + f.frameLength;
  if (offset < header_.EffectiveLength() || end > dataSize_) return false;
  if (f.id != kFrameId || f.type != type) return false;
  // The minimum is tested first, so the subtraction for the control length cannot go below zero.
  if (type == kFrameMessage &&
      (f.messageLength < kMessageHeaderSize || f.messageLength > f.frameLength ||
       f.controlLength > f.messageLength - kMessageHeaderSize))
    return false;
  return true;
}

uint16_t SquishArea::ReadValidFrame(uint32_t offset, uint16_t type, FrameHeader* f) {
  uint16_t rc = ReadFrameHeader(offset, *f);
  if (rc != 0) return rc;
  return ValidFrame(offset, *f, type) ? 0 : kSquishDamaged;
}

// Joins the two neighbours; a link of 0 means there is none on that side. With frames at 300, 500
// and 900, unlinking the middle one sets prev of 900 to 300 and next of 300 to 900. The frame's
// own links and the base header are left to the caller.
uint16_t SquishArea::UnlinkFrame(const FrameHeader& frame) {
  FrameHeader n;
  if (frame.next != 0) {
    uint16_t rc = ReadFrameHeader(frame.next, n);
    if (rc != 0) return rc;
    n.prev = frame.prev;
    if ((rc = WriteFrameHeader(frame.next, n)) != 0) return rc;
  }
  if (frame.prev != 0) {
    uint16_t rc = ReadFrameHeader(frame.prev, n);
    if (rc != 0) return rc;
    n.next = frame.next;
    if ((rc = WriteFrameHeader(frame.prev, n)) != 0) return rc;
  }
  return 0;
}

// Sets the link in both directions; a next of 0 makes the frame the last of its chain.
uint16_t SquishArea::LinkFrames(uint32_t offset, uint32_t next) {
  FrameHeader f;
  uint16_t rc = ReadFrameHeader(offset, f);
  if (rc != 0) return rc;
  f.next = next;
  if ((rc = WriteFrameHeader(offset, f)) != 0) return rc;
  if (next == 0) return 0;
  if ((rc = ReadFrameHeader(next, f)) != 0) return rc;
  f.prev = offset;
  return WriteFrameHeader(next, f);
}

// ---- the index ----

uint16_t SquishArea::LoadIndex() {
  // Emptied before anything can fail: after an error index_ is null and count_ is 0. The current
  // position is lost as well, since places may have shifted.
  index_.reset();
  capacity_ = 0;
  count_ = 0;
  current_ = UINT32_MAX;
  found_ = false;
  uint32_t records = 0;
  if (!RecordCount(indexFile_, &records)) return Fail(LastError());
  int64_t bytes = 0;
  // True when bytes of a torn entry follow the last whole one; WriteIndexFrom then cuts them off.
  indexRagged_ = indexFile_.Handle().Size(&bytes) == 0 &&
                 bytes != int64_t{records} * static_cast<int64_t>(kIndexEntrySize);
  // Room for 100 more; the index grows with the base, as memory allows.
  const uint32_t capacity = records + kIndexGrowth;
  std::unique_ptr<IndexEntry[]> entries(new (std::nothrow)
                                            IndexEntry[capacity == 0 ? 1 : capacity]);
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[records * kIndexEntrySize + 1]);
  if (!entries || !raw) return Fail(kSquishNoIndexMemory);
  if (!SeekRecord(indexFile_, 0)) return Fail(kSquishIndexSeek);
  size_t got = 0;
  if (records != 0 && !ReadWithRetry(indexFile_, raw.get(), records, &got))
    return Fail(LastError());
  for (size_t i = 0; i < got; ++i) entries[i].Decode(raw.get() + i * kIndexEntrySize);
  index_ = std::move(entries);
  capacity_ = capacity == 0 ? 1 : capacity;
  // count_ is what was read, fileEntries_ what the file holds. WriteIndexFrom compares them to see
  // whether the file must be cut.
  count_ = static_cast<uint32_t>(got);
  fileEntries_ = records;
  return 0;
}

uint16_t SquishArea::GrowIndex(uint32_t needed) {
  // From 1000 entries, a need for 1001 gives 1500; from 100 it gives 200, as the fixed growth of
  // 100 is then the larger. If memory runs out the old array stays.
  if (needed <= capacity_) return 0;
  // By half again, so that a base posted into under one lock grows in few steps.
  const uint32_t capacity = std::max(needed, capacity_ + std::max(kIndexGrowth, capacity_ / 2));
  std::unique_ptr<IndexEntry[]> entries(new (std::nothrow) IndexEntry[capacity]);
  if (!entries) return Fail(kSquishNoIndexMemory);
  std::copy(index_.get(), index_.get() + count_, entries.get());
  index_ = std::move(entries);
  capacity_ = capacity;
  return 0;
}

// Entries from `place` on, in one write, then the file cut to them when it held more.
uint16_t SquishArea::WriteIndexFrom(uint32_t place) {
  // A place past the end writes nothing, but the cut below is still made.
  if (place > count_) place = count_;
  const uint32_t n = count_ - place;
  if (n != 0) {
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[n * kIndexEntrySize]);
    if (!raw) return kSquishNoIndexMemory;
    for (uint32_t i = 0; i < n; ++i) index_[place + i].Encode(raw.get() + i * kIndexEntrySize);
    if (!SeekRecord(indexFile_, place) || !WriteWithRetry(indexFile_, raw.get(), n))
      return LastError();
  }
  // Dropping entry 3 of 10 leaves count_ at 9: entries 3 to 8 are written again from their new
  // places, then the file is cut from 10 to 9.
  if (fileEntries_ > count_ || indexRagged_) {
    if (!TruncateRecords(indexFile_, count_)) return LastError();
    indexRagged_ = false;
  }
  fileEntries_ = count_;
  return 0;
}

// Searches from the start without relying on any order. The first match wins, and place is left
// alone when there is none.
bool SquishArea::PlaceOfUid(uint32_t uid, uint32_t* place) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (index_[i].uid == uid) {
      *place = i;
      return true;
    }
  }
  return false;
}

// ---- the lock ----

bool SquishArea::Lock() {
  // A second call under the same lock reads nothing again, so changes held in memory are kept.
  if (locked_) return true;
  if (!dataOpen_ || !indexOpen_ || readOnly_) return false;
  // The result tells only whether the lock was gained. The base is read again either way, and a
  // failure of that or of the repair goes to lockError_, which a caller must look at too. Repair
  // runs only with the region locked.
  const bool locked = LockWithRetry(data_, kLockOffset, kLockLength) == 0;
  // Other writers may have changed everything since we last looked.
  lockError_ = ReadBaseHeader();
  if (lockError_ == 0) lockError_ = RefreshDataSize();
  if (lockError_ == 0) lockError_ = LoadIndex();
  // Cached frames were read before the lock and may since have been changed.
  cacheValid_ = false;
  std::string why;
  if (locked && lockError_ == 0 && NeedsRepair(&why)) {
    lockError_ = RepairBase();
  }
  locked_ = locked;
  if (lockError_ != 0) lastError_ = lockError_;
  return locked_;
}

bool SquishArea::Unlock() {
  if (!locked_) return true;
  const int rc = UnlockRegion(data_, kLockOffset, kLockLength);
  // Cleared even if the release failed, so the next Lock asks for the region and reads the base
  // afresh.
  locked_ = false;
  if (rc != 0) unlockError_ = static_cast<uint16_t>(rc);
  return rc == 0;
}

}  // namespace veldc::poster
