/*
 * Reads a Squish base back in two separate ways. One walks the messages through an opened
 * SquishArea and copies their fields out. The other takes no more than the file names from the
 * area, loads the data and index files whole and compares their parts without opening the base.
 * Its checks build on each other: the forward walk fixes the list of frames that the backward walk
 * and the index are held against, and both chains fill one map of frame extents for the final
 * overlap test. The first disagreement ends the check.
 */
#include "poster/bases/squish_snapshot.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "poster/bases/squish_area.h"
#include "poster/file_ops.h"
#include "poster/text_utils.h"

namespace veldc::poster {

using namespace squish;

bool ReadSquishBase(std::string_view location, std::vector<SquishMessage>* messages) {
  messages->clear();
  auto area = SquishArea::Make();
  if (!area) return false;
  area->SetLocation(location);
  if (area->Open() != 0) return false;
  bool ok = true;
  for (area->FindFrom(1); area->Found(); area->FindNext()) {
    area->ReadHeader();
    area->ReadText();
    // A message that fails to read still goes into the list and the walk continues, so a false
    // result can come with a filled list.
    if (area->LastErrorCode() != 0) ok = false;
    SquishMessage m;
    m.number = area->GetNumber();
    m.place = area->GetDisplayNumber();
    m.offset = area->CurrentFrameOffset();
    m.from = area->GetFrom();
    m.to = area->GetTo();
    m.subject = area->GetSubject();
    m.date = area->GetDate();
    m.time = area->GetTime();
    m.text = area->TextOf();
    area->GetOrigAddress(m.orig);
    area->GetDestAddress(m.dest);
    m.isPrivate = area->IsPrivate();
    m.isLocal = area->IsLocal();
    m.isReceived = area->IsReceived();
    m.isEcho = area->IsEcho();
    messages->push_back(std::move(m));
  }
  area->Close();
  return ok;
}

namespace {

bool ReadWhole(const std::string& name, std::string* bytes) {
  const int64_t size = FileSizeOf(name);
  if (size < 0) return false;
  bytes->assign(static_cast<size_t>(size), '\0');
  // An empty file counts as read, with no block read asked for; a missing one has already failed
  // on its negative size.
  return size == 0 || ReadBlockAt(name, bytes->data(), bytes->size(), 0) == 0;
}

}  // namespace

std::string CheckSquishBase(std::string_view location) {
  auto area = SquishArea::Make();
  if (!area) return "no memory";
  area->SetLocation(location);
  std::string data, index;
  if (!ReadWhole(area->Location() + kDataExt, &data)) return "no data file";
  if (!ReadWhole(area->Location() + kIndexExt, &index)) return "no index file";
  if (data.size() < kMinHeaderLength) return "data file shorter than a base header";
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  BaseHeader h;
  h.Decode(bytes, std::min<size_t>(data.size(), kMaxHeaderLength));
  const uint32_t fh = h.EffectiveFrameHeaderSize();
  // Offsets below the base header's length are refused, and the sums are made in 64 bits: with a
  // 28-byte frame header, offset 0xFFFFFFF0 would wrap to 12 in 32 bits and seem to lie inside the
  // file.
  auto frameAt = [&](uint32_t at, FrameHeader* f) {
    if (at < h.EffectiveLength() || uint64_t{at} + fh > data.size()) return false;
    f->Decode(bytes + at);
    return f->id == kFrameId && uint64_t{at} + fh + f->frameLength <= data.size();
  };
  auto where = [](uint32_t at) { return " at " + std::to_string(at); };

  std::vector<uint32_t> chain;
  std::map<uint32_t, uint32_t> extents;  // offset -> frame length, live and free
  uint32_t prev = 0;
  for (uint32_t at = h.firstFrame; at != 0;) {
    FrameHeader f;
    if (!frameAt(at, &f)) return "message chain reaches no frame" + where(at);
    if (f.type != kFrameMessage) return "message chain reaches a free frame" + where(at);
    // The first frame is compared with 0, so it must have no back link.
    if (f.prev != prev) return "back link does not match" + where(at);
    if (!extents.emplace(at, f.frameLength).second) return "message chain loops" + where(at);
    if (f.messageLength > f.frameLength) return "message longer than its frame" + where(at);
    chain.push_back(at);
    prev = at;
    at = f.next;
  }
  if (chain.size() != h.numMsgs)
    return "chain holds " + std::to_string(chain.size()) + " messages, header says " +
           std::to_string(h.numMsgs);
  if (h.highMsg != h.numMsgs) return "highest message is not the number of messages";
  if ((chain.empty() ? 0 : chain.back()) != h.lastFrame) return "last frame is not the chain's end";
  // Backward from the last frame must give the same frames.
  size_t back = chain.size();
  // back counts the frames still expected, so for three frames it falls 3, 2, 1, 0. Testing it for
  // zero first keeps the subscript in range.
  for (uint32_t at = h.lastFrame; at != 0;) {
    FrameHeader f;
    if (back == 0 || !frameAt(at, &f) || chain[back - 1] != at) return "backward walk differs";
    --back;
    at = f.prev;
  }
  if (back != 0) return "backward walk stops early";

  if (index.size() % kIndexEntrySize != 0) return "index ends in part of an entry";
  const size_t entries = index.size() / kIndexEntrySize;
  if (entries != chain.size())
    return "index holds " + std::to_string(entries) + " entries, chain " +
           std::to_string(chain.size());
  uint32_t lastUid = 0;
  for (size_t i = 0; i < entries; ++i) {
    IndexEntry e;
    e.Decode(reinterpret_cast<const uint8_t*>(index.data()) + i * kIndexEntrySize);
    if (e.offset != chain[i]) return "index entry " + std::to_string(i + 1) + " is not the chain's";
    // Starting from 0 refuses a first number of 0 as well as repeats; gaps are fine, as in 5, 9.
    if (e.uid <= lastUid) return "numbers do not rise at entry " + std::to_string(i + 1);
    lastUid = e.uid;
    const std::string to = CharsToString(bytes + chain[i] + fh + kMhTo, kNameStored);
    // The received flag is kept inside the stored hash, so it is masked off before comparing with
    // the name's plain hash.
    if ((e.hash & ~kHashReceived) != SquishHash(to))
      return "hash of entry " + std::to_string(i + 1) + " is not its receiver's";
  }
  if (lastUid >= h.nextUid) return "next unique id is not above the numbers used";

  prev = 0;
  for (uint32_t at = h.firstFree; at != 0;) {
    FrameHeader f;
    if (!frameAt(at, &f)) return "free chain reaches no frame" + where(at);
    if (f.type != kFrameFree) return "free chain reaches a message" + where(at);
    if (f.prev != prev) return "free back link does not match" + where(at);
    if (!extents.emplace(at, f.frameLength).second) return "frame both free and used" + where(at);
    prev = at;
    at = f.next;
  }
  if (prev != h.lastFree) return "last free frame is not the free chain's end";

  uint64_t end = h.EffectiveLength();
  for (const auto& [at, length] : extents) {
    // Gaps pass as lost space. With a 28-byte frame header, a frame at 256 of length 100 ends at
    // 384: a next frame at 380 is an overlap, one at 400 leaves 16 unused bytes.
    if (at < end) return "frames share bytes" + where(at);
    end = uint64_t{at} + fh + length;
  }
  if (end > h.endFrame) return "a frame lies past the end of frames";
  return {};
}

}  // namespace veldc::poster
