// Reading, searching, rewriting and deleting stored messages, and last-read numbers.

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "poster/bases/hudson_area.h"
#include "poster/file_ops.h"
#include "poster/length_prefixed.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace hudson;
using shared::GetU16;
using shared::PutU16;

namespace {

// Where a user's entry for a board lies in LastRead.Bbs.
uint32_t LastReadOffset(int32_t user, int board) {
  // Each user has a 400-byte record of 200 two-byte entries, one per board. User 2, board 3 gives
  // 2 * 400 + (3 - 1) * 2 = 804. The sum is formed in 64 bits before it is narrowed. Users count
  // from 0, boards from 1, and the callers check both first.
  return static_cast<uint32_t>(static_cast<uint64_t>(user) * kLastReadSize +
                               static_cast<uint64_t>(board - 1) * 2);
}

}  // namespace

// True when at least one bit of the mask is set, not only when all are: ReadHeader passes two bits
// at once and relies on this.
bool HudsonArea::MsgAttr(uint8_t bit) const {
  return (hdr_[kHdrMsgAttr] & bit) != 0;
}
bool HudsonArea::NetAttr(uint8_t bit) const {
  return (hdr_[kHdrNetAttr] & bit) != 0;
}

std::string HudsonArea::GetFrom() {
  return GetLengthPrefixed(hdr_ + kHdrFrom, kNameMax);
}
std::string HudsonArea::GetTo() {
  return GetLengthPrefixed(hdr_ + kHdrTo, kNameMax);
}
std::string HudsonArea::GetSubject() {
  return GetLengthPrefixed(hdr_ + kHdrSubject, kSubjectMax);
}
uint16_t HudsonArea::GetCost() {
  return GetU16(hdr_ + kHdrCost);
}
std::string HudsonArea::GetDate() {
  return GetLengthPrefixed(hdr_ + kHdrDate, kDateMax);
}
std::string HudsonArea::GetTime() {
  return GetLengthPrefixed(hdr_ + kHdrTime, kTimeMax);
}
// The stored number is unsigned, so widening it to 32 bits keeps 40000 positive.
int32_t HudsonArea::GetReplyTo() {
  return GetU16(hdr_ + kHdrReplyTo);
}
int32_t HudsonArea::GetFirstReply() {
  return GetU16(hdr_ + kHdrFirstReply);
}
int32_t HudsonArea::GetNumber() {
  return GetU16(hdr_ + kHdrNumber);
}
uint16_t HudsonArea::GetBoard() {
  return hdr_[kHdrBoard];
}

// The header record has no field for the point, so it comes from origPoint_, which ReadHeader
// resets to 0 for each message. Net and node are reinterpreted as signed: a stored 65535 comes out
// as -1.
void HudsonArea::GetOrigAddress(FidoAddress& a) {
  a.Zone = hdr_[kHdrOrigZone];
  a.Net = static_cast<int16_t>(GetU16(hdr_ + kHdrOrigNet));
  a.Node = static_cast<int16_t>(GetU16(hdr_ + kHdrOrigNode));
  a.Point = origPoint_;
}

void HudsonArea::GetDestAddress(FidoAddress& a) {
  a.Zone = hdr_[kHdrDestZone];
  a.Net = static_cast<int16_t>(GetU16(hdr_ + kHdrDestNet));
  a.Node = static_cast<int16_t>(GetU16(hdr_ + kHdrDestNode));
  a.Point = destPoint_;
}

bool HudsonArea::IsLocal() {
  return MsgAttr(kMsgLocal);
}
bool HudsonArea::IsCrash() {
  return NetAttr(kNetCrash);
}
bool HudsonArea::IsKillSent() {
  return NetAttr(kNetKillSent);
}
bool HudsonArea::IsSent() {
  return NetAttr(kNetSent);
}
bool HudsonArea::IsFileAttach() {
  return NetAttr(kNetFileAttach);
}
bool HudsonArea::IsReceiptRequest() {
  return NetAttr(kNetReceiptRequest);
}
bool HudsonArea::IsAuditRequest() {
  return NetAttr(kNetAuditRequest);
}
bool HudsonArea::IsReceipt() {
  return NetAttr(kNetIsReceipt);
}
bool HudsonArea::IsFileRequest() {
  return NetAttr(kNetFileRequest);
}
bool HudsonArea::IsReceived() {
  return MsgAttr(kMsgReceived);
}
bool HudsonArea::IsPrivate() {
  return MsgAttr(kMsgPrivate);
}
bool HudsonArea::IsDeleted() {
  return MsgAttr(kMsgDeleted);
}
bool HudsonArea::IsEcho() {
  return echo_;
}

void HudsonArea::Summarize(HeaderSummary& s) {
  // Makes a view straight into hdr_, past the length byte, without building a string. The length
  // is held to the field's maximum, so a damaged length byte of 200 in a name field yields 35
  // characters and not the fields behind it. The view's bytes change with the next ReadHeader.
  const auto text = [this](size_t at, size_t max) {
    return std::string_view(reinterpret_cast<const char*>(hdr_ + at + 1),
                            hdr_[at] < max ? hdr_[at] : max);
  };
  s.number = GetU16(hdr_ + kHdrNumber);
  s.from = text(kHdrFrom, kNameMax);
  s.to = text(kHdrTo, kNameMax);
  s.subject = text(kHdrSubject, kSubjectMax);
  s.date = text(kHdrDate, kDateMax);
  s.time = text(kHdrTime, kTimeMax);
  // Each flag from the message attribute byte or the net one.
  static constexpr struct {
    // Chooses the attribute byte to test. The same value means different things in the two: 0x08
    // is private in the message byte and crash in the net byte, so a wrong choice here would
    // report the wrong flag.
    bool net;
    uint8_t attr;
    uint16_t bit;
  } kFlags[] = {
      {false, kMsgPrivate, kFlagPrivate},
      {false, kMsgLocal, kFlagLocal},
      {false, kMsgReceived, kFlagReceived},
      {true, kNetCrash, kFlagCrash},
      {true, kNetKillSent, kFlagKillSent},
      {true, kNetSent, kFlagSent},
      {true, kNetFileAttach, kFlagFileAttach},
      {true, kNetFileRequest, kFlagFileRequest},
      {true, kNetReceiptRequest, kFlagReceiptRequest},
      {true, kNetAuditRequest, kFlagAuditRequest},
      {true, kNetIsReceipt, kFlagReceipt},
      {false, kMsgDeleted, kFlagDeleted},
  };
  // The echo flag has no row in the table because it comes from echo_, which ReadHeader worked out
  // from two pending bits.
  uint16_t set = echo_ ? kFlagEcho : 0;
  for (const auto& f : kFlags)
    if (f.net ? NetAttr(f.attr) : MsgAttr(f.attr)) set = static_cast<uint16_t>(set | f.bit);
  s.flags = set;
}

int32_t HudsonArea::GetPosition() {
  return current_;
}
void HudsonArea::SetPosition(int32_t position) {
  current_ = static_cast<uint16_t>(position);
}

// Loads the header of record current_ into hdr_, which the getters, ReadText and RewriteHeader
// then work from. The text buffer is left alone, so ReadText has to follow before any text of the
// new message is read.
void HudsonArea::ReadHeader() {
  origPoint_ = 0;
  destPoint_ = 0;
  error_ = SeekIndexesTo(current_);
  // Read into a local buffer first, so that a failed read never leaves hdr_ with a mix of two
  // messages.
  uint8_t record[kHeaderSize];
  if (error_ == 0 && !ReadWithRetry(header_, record, 1)) error_ = LastError();
  if (error_ != 0) {
    // After a failure the getters see an all-zero header: number 0, every flag clear and no text
    // blocks. Callers have to look at error_ to tell this from a stored message.
    std::memset(hdr_, 0, sizeof hdr_);
    echo_ = false;
    return;
  }
  std::memcpy(hdr_, record, sizeof hdr_);
  echo_ = MsgAttr(kMsgEchoPending | kMsgNetPending);
}

// Loads the text of the message in hdr_, at most kTextBlocks blocks of it. When the file ends
// early the blocks that did arrive stay readable, and error_ reports the shortage.
void HudsonArea::ReadText() {
  error_ = 0;
  loadedBlocks_ = 0;
  size_t wanted = GetU16(hdr_ + kHdrBlockCount);
  if (wanted > static_cast<size_t>(kTextBlocks)) wanted = kTextBlocks;
  if (!SeekRecord(text_, GetU16(hdr_ + kHdrStartBlock))) {
    error_ = kHudsonReadSeek;
  } else {
    size_t got = 0;
    if (!ReadWithRetry(text_, textBuffer_.get(), wanted, &got)) got = 0;
    if (got < wanted) error_ = kHudsonReadShort;
    loadedBlocks_ = static_cast<int>(got);
  }
  // Block 1, index 0. This has to come after loadedBlocks_ is set, because SetTextPosition works
  // out textEnd_ from the blocks that are loaded.
  SetTextPosition(int32_t{1} << 16);
  lastLineWrapped_ = false;
}

// The smallest of what the header claims, what was really read and what the buffer holds, so a
// header with a wrong block count cannot lead the readers into stale or foreign bytes.
int HudsonArea::ReadableBlocks() const {
  int blocks = GetU16(hdr_ + kHdrBlockCount);
  if (blocks > loadedBlocks_) blocks = loadedBlocks_;
  return blocks > kTextBlocks ? kTextBlocks : blocks;
}

// Looks for a character at or after the position, passing over empty blocks. With block lengths
// 255, 0 and 10, position (1, 255) fails in blocks 1 and 2 and succeeds in block 3, where the
// index has restarted at 0. Blocks count from 1, hence the block - 1.
bool HudsonArea::HasTextAt(int block, int index) const {
  for (; block <= ReadableBlocks(); ++block, index = 0) {
    if (index < textBuffer_[(block - 1) * kBlockSize]) return true;
  }
  return false;
}

uint8_t HudsonArea::ReadChar() {
  while (readBlock_ <= ReadableBlocks()) {
    const uint8_t* block = Block(readBlock_);
    if (readIndex_ < block[0]) {
      uint8_t c = block[1 + readIndex_];
      ++readIndex_;
      // The end is worked out ahead, right after the last character is taken, so a loop on
      // AtTextEnd stops without reading one too many, even when only empty blocks follow.
      textEnd_ = !HasTextAt(readBlock_, readIndex_);
      return c;
    }
    ++readBlock_;
    readIndex_ = 0;
  }
  // The 0 returned here looks the same as a zero byte in the text; only AtTextEnd tells them
  // apart.
  textEnd_ = true;
  return 0;
}

bool HudsonArea::AtTextEnd() {
  return textEnd_;
}

// Packs the block into the high 16 bits and the index into the low 16: block 2, index 5 is 2 *
// 65536 + 5 = 131077. SetTextPosition takes the same form.
int32_t HudsonArea::GetTextPosition() {
  return static_cast<int32_t>((static_cast<uint32_t>(readBlock_) << 16) |
                              static_cast<uint32_t>(readIndex_));
}

void HudsonArea::SetTextPosition(int32_t position) {
  auto p = static_cast<uint32_t>(position);
  readBlock_ = static_cast<int>(p >> 16);
  readIndex_ = static_cast<int>(p & 0xFFFF);
  // Blocks start at 1, so a position such as 0 or 7, which unpacks to block 0, means the start of
  // the text.
  if (readBlock_ < 1) {
    readBlock_ = 1;
    readIndex_ = 0;
  }
  textEnd_ = !HasTextAt(readBlock_, readIndex_);
}

// Reads the loaded text through the same cursor as ReadChar, so the caller's position is saved and
// put back; restoring it also recomputes textEnd_.
std::string HudsonArea::TextOf() {
  std::string text;
  int32_t saved = GetTextPosition();
  SetTextPosition(int32_t{1} << 16);
  while (!AtTextEnd()) text += static_cast<char>(ReadChar());
  SetTextPosition(saved);
  return text;
}

bool HudsonArea::IndexMatches(const uint8_t* record, bool anyNumber, uint16_t minimum) const {
  uint16_t number = GetU16(record + kIndexNumber);
  if (record[kIndexBoard] != static_cast<uint8_t>(board_) || number == kDeletedNumber) return false;
  return anyNumber || number >= minimum;
}

// A non-empty derivedIndex_ takes the place of the index file, here and in ReadIndexRecords. The
// two must choose alike, or a count from one would be used to read the other.
bool HudsonArea::IndexRecords(uint32_t* records) {
  if (!derivedIndex_.empty()) {
    *records = static_cast<uint32_t>(derivedIndex_.size() / kIndexSize);
    return true;
  }
  return RecordCount(index_, records);
}

// Fewer records than asked for is not a failure: at the end of the index *got is small or 0 and
// the result is still true. ScanIndex depends on this to find the end.
bool HudsonArea::ReadIndexRecords(uint32_t start, size_t count, uint8_t* buffer, size_t* got) {
  if (derivedIndex_.empty())
    return SeekRecord(index_, start) && ReadWithRetry(index_, buffer, count, got);
  const size_t records = derivedIndex_.size() / kIndexSize;
  *got = start >= records ? 0 : std::min(count, records - start);
  std::memcpy(buffer, derivedIndex_.data() + size_t{start} * kIndexSize, *got * kIndexSize);
  return true;
}

// Walks MSGIDX.BBS from a record, a buffer of records at a time, for a stored message
// of this board (at least `minimum` when given).
bool HudsonArea::ScanIndex(uint32_t from, bool forward, uint16_t minimum, uint32_t* found) {
  uint8_t* buffer = indexBuffer_.get();
  const bool anyNumber = minimum == 0;
  if (forward) {
    // Read until the index ends: no need to ask the host for its size at every step.
    for (uint32_t start = from;; start += kIndexBuffer) {
      size_t got = 0;
      if (!ReadIndexRecords(start, kIndexBuffer, buffer, &got)) return false;
      for (size_t i = 0; i < got; ++i) {
        if (IndexMatches(buffer + i * kIndexSize, anyNumber, minimum)) {
          *found = start + static_cast<uint32_t>(i);
          return true;
        }
      }
      // A batch that is not full was the last one.
      if (got < kIndexBuffer) break;
    }
    return false;
  }
  uint32_t records = 0;
  if (!IndexRecords(&records) || records == 0) return false;
  // A start past the end becomes the last record.
  if (from >= records) from = records - 1;
  // Steps back in windows that end at `last`. With a buffer of 100 records and a start at 249 it
  // reads 150 to 249, 50 to 149, then 0 to 49. The counter is signed and 64 bits wide so that it
  // can fall below 0 and end the loop.
  for (int64_t last = from; last >= 0; last -= static_cast<int64_t>(kIndexBuffer)) {
    int64_t start = last + 1 >= static_cast<int64_t>(kIndexBuffer)
                        ? last + 1 - static_cast<int64_t>(kIndexBuffer)
                        : 0;
    size_t count = static_cast<size_t>(last - start + 1);
    size_t got = 0;
    if (!ReadIndexRecords(static_cast<uint32_t>(start), count, buffer, &got)) return false;
    // Goes backwards inside the window as well, so the match nearest the starting point wins.
    for (size_t i = got; i-- > 0;) {
      if (IndexMatches(buffer + i * kIndexSize, anyNumber, minimum)) {
        *found = static_cast<uint32_t>(start) + static_cast<uint32_t>(i);
        return true;
      }
    }
  }
  return false;
}

void HudsonArea::FindFrom(int32_t number) {
  uint32_t record = 0;
  // Clamped to 1 through 0xFFFE: 0xFFFF marks deleted records, and 0 would tell ScanIndex to
  // accept any number. So 0 becomes 1 and 70000 becomes 65534.
  uint16_t minimum = number < 1 ? 1 : number > 0xFFFE ? 0xFFFE : static_cast<uint16_t>(number);
  found_ = opened_ && ScanIndex(0, true, minimum, &record);
  // Only the position moves, and only on a match; hdr_ still holds the earlier message until
  // ReadHeader is called.
  if (found_) current_ = static_cast<uint16_t>(record);
}

void HudsonArea::FindNext() {
  uint32_t record = 0;
  found_ = opened_ && ScanIndex(uint32_t{current_} + 1, true, 0, &record);
  if (found_) current_ = static_cast<uint16_t>(record);
}

void HudsonArea::FindPrevious() {
  uint32_t record = 0;
  // At record 0 there is nothing before. Without the test the subtraction would wrap to
  // 4294967295, which ScanIndex would turn into the last record, and the search would start over
  // from the end.
  found_ = opened_ && current_ > 0 && ScanIndex(uint32_t{current_} - 1, false, 0, &record);
  if (found_) current_ = static_cast<uint16_t>(record);
}

bool HudsonArea::Found() {
  return found_;
}

void HudsonArea::FindAddressedFirst(std::string_view name, std::string_view alias) {
  // Stored names hold at most 35 characters; longer ones are compared as stored.
  searchName_ = UpperCase(CutTo(name, kNameMax));
  searchAlias_ = UpperCase(CutTo(alias, kNameMax));
  addressedNext_ = 0;
  FindAddressedNext();
}

// Continues from addressedNext_, which FindAddressedFirst sets to 0. A hit leaves current_ and
// hdr_ on the message. Records whose name matches but which are then rejected move both too, so
// the caller's position is not kept when nothing is found.
void HudsonArea::FindAddressedNext() {
  addressedFound_ = false;
  uint32_t records = 0;
  if (!opened_ || !RecordCount(toIndex_, &records)) return;
  uint8_t* buffer = searchBuffer_.get();
  while (addressedNext_ < records) {
    uint32_t start = addressedNext_;
    size_t got = 0;
    if (!SeekRecord(toIndex_, start) || !ReadWithRetry(toIndex_, buffer, kSearchBuffer, &got) ||
        got == 0)
      return;
    for (size_t i = 0; i < got; ++i) {
      // Moved past the record before it is tested, so the next call resumes behind a hit instead
      // of returning it again.
      addressedNext_ = start + static_cast<uint32_t>(i) + 1;
      std::string to = UpperCase(GetLengthPrefixed(buffer + i * kToIndexSize, kNameMax));
      // An empty alias is not compared; otherwise it would match every record with an empty
      // addressee.
      if (to != searchName_ && (searchAlias_.empty() || to != searchAlias_)) continue;
      current_ = static_cast<uint16_t>(start + i);
      ReadHeader();
      // The addressee record holds a name and nothing else, so board, received and deleted state
      // have to come from the header. One that cannot be read is passed over.
      if (error_ == 0 && !IsReceived() && !IsDeleted() &&
          GetBoard() == static_cast<uint8_t>(board_)) {
        addressedFound_ = true;
        return;
      }
    }
  }
}

bool HudsonArea::AddressedFound() {
  return addressedFound_;
}

// Writes hdr_ over record current_ and brings the addressee and index records into line with it.
// hdr_ must therefore belong to current_, so ReadHeader comes first.
void HudsonArea::RewriteHeader() {
  if (readOnly_) {
    error_ = platform::kDosAccessDenied;
    return;
  }
  error_ = SeekIndexesTo(current_);
  if (error_ != 0) return;
  uint8_t to[kToIndexSize];
  if (IsDeleted()) {
    // The marker replaces the addressee only in the addressee file, where it keeps name searches
    // from stopping here. The header keeps the real name. Deleted is tested first and wins over
    // received.
    PutLengthPrefixed(to, kNameMax, "* Deleted *");
  } else if (IsReceived()) {
    PutLengthPrefixed(to, kNameMax, "* Received *");
  } else {
    std::memcpy(to, hdr_ + kHdrTo, kToIndexSize);
  }
  uint8_t index[kIndexSize];
  // A deleted message keeps its number in the header; only its index record gets 0xFFFF, which
  // makes ScanIndex skip it.
  PutU16(index + kIndexNumber, IsDeleted() ? kDeletedNumber : GetU16(hdr_ + kHdrNumber));
  index[kIndexBoard] = hdr_[kHdrBoard];
  if (!WriteWithRetry(header_, hdr_, 1) || !WriteWithRetry(toIndex_, to, 1) ||
      !WriteWithRetry(index_, index, 1))
    error_ = LastError();
}

void HudsonArea::Delete() {
  // Remembers whether the lock was already held. If it was, the changed counters stay in memory
  // for the holder to write.
  const bool ownLock = !locked_;
  // The lock's own code: a timeout (33) reads differently from a file gone bad.
  if (uint16_t rc = TakeLock(); rc != 0) {
    error_ = rc;
    return;
  }
  // The counters count the messages not deleted: the total and the board give one up,
  // read from the stored header so that deleting twice counts once.
  uint8_t stored[kHeaderSize];
  // Has to happen before RewriteHeader, which puts the deleted bit into the file. A header that
  // cannot be read counts as not live, so the counters stay as they are.
  const bool wasLive = SeekRecord(header_, current_) && ReadWithRetry(header_, stored, 1) &&
                       (stored[kHdrMsgAttr] & kMsgDeleted) == 0;
  SetMsgAttr(kMsgDeleted, true);
  RewriteHeader();
  const int board = hdr_[kHdrBoard];
  // The test against 0 keeps an unsigned counter that is already too low from wrapping to 65535.
  if (error_ == 0 && wasLive && counters_.total > 0) --counters_.total;
  if (error_ == 0 && wasLive && board >= 1 && board <= kBoards && counters_.boards[board - 1] > 0)
    --counters_.boards[board - 1];
  if (!ownLock) return;
  // Written, and committed where CommitAfterSave asks for it, while the lock is still held, so
  // that the next writer starts from the new counts.
  const bool wrote = WriteCounters() && (!CommitAfterSave() || CommitFile(info_));
  // Fetched before ReleaseLock, whose own file work could replace the last error.
  const uint16_t wroteCode = wrote ? 0 : LastError();
  const uint16_t released = ReleaseLock();
  // The earliest failure is the one reported: the rewrite, then the counters, then the release.
  if (error_ == 0) error_ = wroteCode != 0 ? wroteCode : released;
}

// Reads the counter record from disk and not counters_, so saves by other programs are seen. A
// failed read also gives 0.
int32_t HudsonArea::CountMessages() {
  uint8_t record[kInfoSize];
  if (board_ < 1 || board_ > kBoards || ReadBlockAt(PathOf(kInfoFile), record, kInfoSize, 0) != 0)
    return 0;
  return Counters::Decode(record).boards[board_ - 1];
}

int32_t HudsonArea::GetLastRead(int32_t user) {
  if (user < 0 || board_ < 1 || board_ > kBoards) return 0;
  uint8_t entry[2];
  uint32_t offset = LastReadOffset(user, board_);
  if (ReadBlockAt(SideFilePath(LastReadDirectory(), kLastReadFile), entry, 2, offset) != 0)
    return 0;
  return GetU16(entry);
}

void HudsonArea::SetLastRead(int32_t user, int32_t number) {
  if (readOnly_) {
    error_ = platform::kDosAccessDenied;
    return;
  }
  if (user < 0 || board_ < 1 || board_ > kBoards) {
    error_ = platform::kDosInvalidFunction;
    return;
  }
  std::string path = SideFilePath(LastReadDirectory(), kLastReadFile);
  // The start of the next user's record is the end of this one: for user 2 it is 3 * 400 = 1200.
  // The file is extended to whole records because ReadLastReadRecord reads all 400 bytes at once.
  uint32_t recordEnd = LastReadOffset(user + 1, 1);
  error_ = static_cast<uint16_t>(ExtendFile(path, recordEnd));
  if (error_ != 0) return;
  uint8_t entry[2];
  PutU16(entry, static_cast<uint16_t>(number));
  uint32_t offset = LastReadOffset(user, board_);
  error_ = static_cast<uint16_t>(WriteBlockAt(path, entry, 2, offset));
}

void HudsonArea::ReadLastReadRecord(int32_t user, std::array<uint16_t, kBoards>& numbers) {
  numbers.fill(0);
  if (user < 0) return;
  uint8_t record[kLastReadSize];
  // One read covers all boards. If it fails, the zeros filled in above are the answer.
  if (ReadBlockAt(SideFilePath(LastReadDirectory(), kLastReadFile), record, kLastReadSize,
                  LastReadOffset(user, 1)) != 0)
    return;
  for (int b = 0; b < kBoards; ++b) numbers[b] = GetU16(record + 2 * b);
}

// Finds the highest live number of each board in a single pass over the index. It uses the same
// buffer as ScanIndex, and a read failure part way leaves the maxima found so far.
void HudsonArea::GetHighNumbersByBoard(std::array<uint16_t, kBoards>& numbers) {
  numbers.fill(0);
  uint32_t records = 0;
  if (!opened_ || !IndexRecords(&records)) return;
  uint8_t* buffer = indexBuffer_.get();
  for (uint32_t start = 0; start < records; start += kIndexBuffer) {
    size_t got = 0;
    if (!ReadIndexRecords(start, kIndexBuffer, buffer, &got) || got == 0) return;
    for (size_t i = 0; i < got; ++i) {
      const uint8_t* r = buffer + i * kIndexSize;
      uint16_t number = GetU16(r + kIndexNumber);
      int board = r[kIndexBoard];
      if (number == kDeletedNumber || board < 1 || board > kBoards) continue;
      // Compared rather than simply overwritten, so the result does not depend on the records
      // being in number order.
      if (number > numbers[board - 1]) numbers[board - 1] = number;
    }
  }
}

}  // namespace veldc::poster
