// The checks a writer makes under the lock before it appends, and a reader makes
// when it opens the base read-only.
//
// The index record is what a save writes last (the counters follow it): a message is
// in the base once its record is. What a killed save of ours left past that point
// its journal describes, and Recover undoes it. Everything else is not a tail:
// - a whole header numbered as the next record would be, past every indexed one, is
//   a message whose record was lost (or another program's save that stopped there):
//   its record is rebuilt, so that its number is never given out again;
// - a header numbered beyond that, an index record that points outside the header
//   file, a damaged last header or a text file that ends inside the last text would
//   put the new message where a stored one is: the post is refused, nothing changed;
// - an active-messages counter above the records is counted again from the headers.
// Only the end of each file is looked at (the place the new message goes): damage
// in the middle of a base does not stop a post and is left to the repair tools.

#include <cstring>
#include <vector>

#include "poster/bases/jam_area.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace jam;

namespace {

// Index records read at a time.
constexpr uint32_t kCheckBlock = 4096;
// Subfields longer than this are not searched for a receiver.
constexpr uint32_t kReceiverSearchMax = 1u << 20;

struct Fixed {
  bool whole = false;  // all 76 bytes were there and carry the signature
  uint32_t number = 0, attribute = 0, subfieldLength = 0, textOffset = 0, textLength = 0;
};

bool ReadFixed(DosFile& jhr, uint32_t offset, Fixed* f) {
  uint8_t bytes[kFixedSize];
  *f = Fixed{};
  if (!SeekRecord(jhr, offset) || !ReadWithRetry(jhr, bytes, kFixedSize)) return false;
  f->whole = HasSignature(bytes);
  f->number = shared::GetU32(bytes + kHdrNumber);
  f->attribute = shared::GetU32(bytes + kHdrAttribute);
  f->subfieldLength = shared::GetU32(bytes + kHdrSubfieldLen);
  f->textOffset = shared::GetU32(bytes + kHdrTextOffset);
  f->textLength = shared::GetU32(bytes + kHdrTextLength);
  return true;
}

// The receiver subfield of the header at the offset, for its index record's CRC.
std::string ReceiverOf(DosFile& jhr, uint32_t offset, uint32_t subfieldLength) {
  if (subfieldLength > kReceiverSearchMax) subfieldLength = kReceiverSearchMax;
  std::vector<uint8_t> data(subfieldLength);
  if (subfieldLength == 0 || !SeekRecord(jhr, offset + kFixedSize) ||
      !ReadWithRetry(jhr, data.data(), subfieldLength))
    return {};
  for (size_t pos = 0; pos + kSubfieldHead <= data.size();) {
    const uint16_t id = shared::GetU16(data.data() + pos);
    const uint16_t high = shared::GetU16(data.data() + pos + 2);
    const size_t size = shared::GetU32(data.data() + pos + 4);
    pos += kSubfieldHead;
    if (size > data.size() - pos) break;
    if (id == kReceiverName && high == 0)
      return std::string(reinterpret_cast<const char*>(data.data() + pos), size);
    pos += size;
  }
  return {};
}

bool Reachable(uint32_t offset) {
  return static_cast<int32_t>(offset) >= 0;
}

}  // namespace

uint16_t JamArea::Damaged(uint16_t code, const std::string& what) {
  NoteDamage(what);
  return code;
}

uint16_t JamArea::CheckBase() {
  int64_t jhrSize = 0, jdtSize = 0, jdxSize = 0;
  if (!SizeInBytes(jhr_, &jhrSize)) return LastError();
  if (jdt_.IsOpen() && !SizeInBytes(jdt_, &jdtSize)) return LastError();
  if (!jdx_.IsOpen()) return 0;  // read-only, nothing indexed to check
  if (!SizeInBytes(jdx_, &jdxSize)) return LastError();
  const std::string jhrName = jhr_.Name(), jdtName = jdt_.Name(), jdxName = jdx_.Name();
  if (readOnly_ && jdxSize % static_cast<int64_t>(kIndexSize) != 0)
    NoteDamage(jdxName + " ends in part of an index record");
  if (readOnly_ && !HasSignature(info_)) return 0;  // no block to go by

  uint32_t records = static_cast<uint32_t>(jdxSize / static_cast<int64_t>(kIndexSize));
  const uint32_t base = BaseNumber();
  auto numberOf = [&](uint32_t r) { return std::to_string(int64_t{base} + r); };
  // The header offset of every record, read a block at a time; 0 or a read's code.
  std::vector<uint8_t> block(kCheckBlock * kIndexSize);
  auto forEachRecord = [&](const auto& visit) -> uint16_t {
    for (uint32_t first = 0; first < records; first += kCheckBlock) {
      const uint32_t n = records - first < kCheckBlock ? records - first : kCheckBlock;
      if (!SeekRecord(jdx_, first) || !ReadWithRetry(jdx_, block.data(), n)) return LastError();
      for (uint32_t i = 0; i < n; ++i)
        if (!visit(first + i, shared::GetU32(block.data() + i * kIndexSize + kIndexOffset)))
          return 0;
    }
    return 0;
  };

  // Every record points at a header inside the file, or at none.
  int64_t top = -1;
  uint32_t topRecord = 0;
  std::string outside;
  uint16_t rc = forEachRecord([&](uint32_t r, uint32_t offset) {
    if (!Reachable(offset)) return true;
    if (offset < kInfoSize || int64_t{offset} + int64_t{kFixedSize} > jhrSize) {
      outside = jdxName + ": the record of message " + numberOf(r) + " points at offset " +
                std::to_string(offset) + ", outside the headers of " + jhrName;
      return false;
    }
    if (offset > top) top = offset, topRecord = r;
    return true;
  });
  if (rc != 0) return rc;
  if (!outside.empty()) return Damaged(kJamIndexDamaged, outside);

  // The last stored header (in file order) and its text are whole.
  int64_t end = kInfoSize;
  if (top >= 0) {
    Fixed f;
    if (!ReadFixed(jhr_, static_cast<uint32_t>(top), &f)) return LastError();
    const std::string at = " at offset " + std::to_string(top) + " of " + jhrName;
    if (!f.whole)
      return Damaged(kJamHeaderDamaged,
                     "the header of message " + numberOf(topRecord) + at + " has no JAM signature");
    if (f.number != base + topRecord)
      return Damaged(kJamHeaderDamaged, "the header of message " + numberOf(topRecord) + at +
                                            " is numbered " + std::to_string(f.number));
    end = top + int64_t{kFixedSize} + f.subfieldLength;
    if (end > jhrSize)
      return Damaged(kJamHeaderDamaged,
                     "the header of message " + numberOf(topRecord) + at + " is cut short");
    const int64_t textEnd = int64_t{f.textOffset} + f.textLength;
    if ((f.attribute & kAttrDeleted) == 0 && textEnd > jdtSize)
      return Damaged(kJamTextCut, jdtName + " ends " + std::to_string(textEnd - jdtSize) +
                                      " bytes inside the text of message " + numberOf(topRecord));
  }

  // A reader that finds a save's journal sees that save at work (or cut short, for the
  // next writer to undo): the headers from where it began are the save's, not damage.
  uint32_t saveStart = UINT32_MAX;
  if (readOnly_) JournalStart(&saveStart);

  // Headers past it: older copies of indexed messages are passed over; one numbered as
  // the next record would be gets that record.
  struct Rebuilt {
    uint32_t offset, crc;
    bool live;
  };
  std::vector<Rebuilt> rebuilt;
  for (int64_t pos = end; pos + int64_t{kFixedSize} <= jhrSize && pos < saveStart;) {
    Fixed f;
    if (!ReadFixed(jhr_, static_cast<uint32_t>(pos), &f)) return LastError();
    if (!f.whole) break;  // not a header: the new one goes after it, nothing points here
    const int64_t next = int64_t{base} + records + static_cast<int64_t>(rebuilt.size());
    const int64_t headerEnd = pos + int64_t{kFixedSize} + f.subfieldLength;
    const std::string at = " at offset " + std::to_string(pos) + " of " + jhrName;
    if (f.number > next)
      return Damaged(kJamStrayHeader, "the header" + at + " is numbered " +
                                          std::to_string(f.number) + ", but the index of " +
                                          jdxName + " ends before message " + std::to_string(next));
    if (f.number == next) {
      const bool live = (f.attribute & kAttrDeleted) == 0;
      if (headerEnd > jhrSize)
        return Damaged(kJamHeaderDamaged,
                       "the header of message " + std::to_string(next) + at + " is cut short");
      if (live && int64_t{f.textOffset} + f.textLength > jdtSize)
        return Damaged(kJamTextCut, jdtName + " ends inside the text of message " +
                                        std::to_string(next) + ", whose header" + at +
                                        " has no index record");
      rebuilt.push_back(
          Rebuilt{static_cast<uint32_t>(pos),
                  live ? JamNameCrc(ReceiverOf(jhr_, static_cast<uint32_t>(pos), f.subfieldLength))
                       : kNoCrc,
                  live});
      NoteDamage(jdxName + " lacks the record of message " + std::to_string(next) +
                 ", whose header is" + at);
    }
    pos = headerEnd;
  }
  if (readOnly_) {
    for (const Rebuilt& r : rebuilt) {
      uint8_t record[kIndexSize];
      shared::PutU32(record + kIndexCrc, r.crc);
      shared::PutU32(record + kIndexOffset, r.offset);
      unindexed_.insert(unindexed_.end(), record, record + kIndexSize);
    }
    const uint64_t indexed = uint64_t{records} + rebuilt.size();
    if (InfoField(kInfoActive) > indexed)
      NoteDamage("the active-messages counter of " + jhrName + " says " +
                 std::to_string(InfoField(kInfoActive)) + ", but " + jdxName + " holds " +
                 std::to_string(records) + " records");
    return 0;
  }

  // From here on the base is changed: every check that refuses has been made.
  for (const Rebuilt& r : rebuilt) {
    uint8_t record[kIndexSize];
    shared::PutU32(record + kIndexCrc, r.crc);
    shared::PutU32(record + kIndexOffset, r.offset);
    if (!SeekRecord(jdx_, records) || !WriteWithRetry(jdx_, record, 1)) return LastError();
    ++records;
    ++repairs_;
  }
  cacheFirst_ = -10;
  cacheCount_ = 0;

  // The active-messages counter: live headers, counted when it cannot be right.
  if (rebuilt.empty() && InfoField(kInfoActive) <= records) return 0;
  uint32_t live = 0;
  rc = forEachRecord([&](uint32_t, uint32_t offset) {
    Fixed f;
    if (Reachable(offset) && offset >= kInfoSize && ReadFixed(jhr_, offset, &f) && f.whole &&
        (f.attribute & kAttrDeleted) == 0)
      ++live;
    return true;
  });
  if (rc != 0) return rc;
  if (InfoField(kInfoActive) != live) {
    SetInfoField(kInfoActive, live);
    if (!WriteInfo()) return LastError();
    ++repairs_;
  }
  return 0;
}

}  // namespace veldc::poster
