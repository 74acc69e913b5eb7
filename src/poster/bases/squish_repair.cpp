// What a writer that died half way leaves behind, found when the lock is taken and
// put right under it.
//
// The base header is the commit: the chain it names, walked forward from its first
// frame, holds the messages, and a frame linked past its last frame was never saved.
// The index follows the chain; a message the index lacks gets a new number, since its
// old one may have been seen. A free frame is one reached from the free chain's head
// that is not in the message chain. Frames that neither chain reaches are lost space,
// never a message and never reused.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "poster/bases/squish_area.h"
#include "poster/text_utils.h"

namespace veldc::poster {

using namespace squish;

// Cheap checks, a few header reads: every half-done change the writers make trips one.
bool SquishArea::NeedsRepair() {
  const BaseHeader& h = header_;
  if (indexRagged_ || count_ != h.numMsgs) return true;
  if ((h.firstFrame == 0) != (h.lastFrame == 0) || (h.numMsgs == 0) != (h.firstFrame == 0))
    return true;
  if ((h.firstFree == 0) != (h.lastFree == 0)) return true;
  if (h.nextUid == 0) return true;  // numbers start at 1
  if (h.endFrame < h.EffectiveLength() || h.endFrame > dataSize_) return true;
  if (h.numMsgs != 0) {
    if (index_[0].offset != h.firstFrame || index_[count_ - 1].offset != h.lastFrame) return true;
    FrameHeader f;
    if (ReadValidFrame(h.lastFrame, kFrameMessage, &f) != 0 || f.next != 0) return true;
    if (ReadValidFrame(h.firstFrame, kFrameMessage, &f) != 0 || f.prev != 0) return true;
  }
  for (uint32_t i = 1; i < count_; ++i)
    if (index_[i].uid <= index_[i - 1].uid) return true;
  if (count_ != 0 && index_[count_ - 1].uid >= h.nextUid) return true;
  if (h.firstFree != 0) {
    FrameHeader f;
    if (ReadValidFrame(h.lastFree, kFrameFree, &f) != 0 || f.next != 0) return true;
    if (ReadValidFrame(h.firstFree, kFrameFree, &f) != 0 || f.prev != 0) return true;
  }
  return false;
}

uint16_t SquishArea::RepairBase() {
  ++repairs_;
  cacheValid_ = false;
  uint16_t rc = RefreshDataSize();
  if (rc != 0) return rc;
  BaseHeader& h = header_;
  const uint32_t fh = FrameHeaderSize();

  // The message chain, forward from the first frame up to the last one.
  std::vector<uint32_t> chain;
  std::unordered_set<uint32_t> seen;
  uint32_t end = h.EffectiveLength();
  FrameHeader prevFrame;
  uint32_t prev = 0;
  for (uint32_t at = h.firstFrame; at != 0;) {
    FrameHeader f;
    rc = ReadFrameHeader(at, f);
    if (rc != 0 && rc != kSquishDamaged) return rc;
    if (rc != 0 || !ValidFrame(at, f, kFrameMessage) || !seen.insert(at).second) {
      // Not a frame of ours: the chain ends before it.
      if (prev != 0) {
        prevFrame.next = 0;
        if ((rc = WriteFrameHeader(prev, prevFrame)) != 0) return rc;
      }
      break;
    }
    bool changed = false;
    if (f.prev != prev) f.prev = prev, changed = true;
    const bool last = at == h.lastFrame;
    if (last && f.next != 0) f.next = 0, changed = true;  // linked but never committed
    if (changed && (rc = WriteFrameHeader(at, f)) != 0) return rc;
    chain.push_back(at);
    end = std::max<uint32_t>(end, static_cast<uint32_t>(at + fh + f.frameLength));
    if (last) break;
    prev = at;
    prevFrame = f;
    at = f.next;
  }
  h.firstFrame = chain.empty() ? 0 : chain.front();
  h.lastFrame = chain.empty() ? 0 : chain.back();
  h.numMsgs = static_cast<uint32_t>(chain.size());
  h.highMsg = h.numMsgs;

  // The index in chain order; numbers kept where the old index knew the frame.
  std::unordered_map<uint32_t, IndexEntry> known;
  // Numbers start at 1; one past the highest that can be had stays there, and Save
  // then refuses the base.
  uint64_t nextUid = std::max<uint32_t>(h.nextUid, 1);
  for (uint32_t i = 0; i < count_; ++i) {
    known.emplace(index_[i].offset, index_[i]);
    nextUid = std::max<uint64_t>(nextUid, uint64_t{index_[i].uid} + 1);
  }
  rc = GrowIndex(static_cast<uint32_t>(chain.size()));
  if (rc != 0) return rc;
  uint32_t lastUid = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    auto it = known.find(chain[i]);
    IndexEntry e;
    if (it != known.end() && it->second.uid > lastUid) {
      e = it->second;
    } else {
      uint8_t to[kNameSize] = {};
      rc = ReadAt(chain[i] + fh + kMhTo, to, sizeof to);
      if (rc != 0) return rc;
      uint8_t attr[4] = {};
      if ((rc = ReadAt(chain[i] + fh + kMhAttr, attr, sizeof attr)) != 0) return rc;
      e.offset = chain[i];
      e.uid = static_cast<uint32_t>(std::min<uint64_t>(nextUid++, UINT32_MAX));
      e.hash = SquishHash(CharsToString(to, kNameStored));
      if ((attr[0] & kAttrReceived) != 0) e.hash |= kHashReceived;
    }
    lastUid = e.uid;
    index_[i] = e;
  }
  count_ = static_cast<uint32_t>(chain.size());
  h.nextUid = static_cast<uint32_t>(std::min<uint64_t>(nextUid, UINT32_MAX));

  rc = RepairFreeChain(chain);
  if (rc != 0) return rc;
  // Frames of the free chain count towards the end of frames too.
  FrameHeader f;
  for (uint32_t at = h.firstFree; at != 0; at = f.next) {
    if ((rc = ReadFrameHeader(at, f)) != 0) return rc;
    end = std::max<uint32_t>(end, static_cast<uint32_t>(at + fh + f.frameLength));
    if (at == h.lastFree) break;
  }
  if (h.endFrame < end || h.endFrame > dataSize_) h.endFrame = end;

  if ((rc = WriteBaseHeader()) != 0) return rc;
  return WriteIndexFrom(0);
}

// The free chain forward from its head: it stops before a frame that is not a free
// one, or is a message, or was seen already; back links and the tail follow it.
uint16_t SquishArea::RepairFreeChain(const std::vector<uint32_t>& live) {
  BaseHeader& h = header_;
  std::unordered_set<uint32_t> taken(live.begin(), live.end());
  uint32_t prev = 0;
  FrameHeader prevFrame;
  uint32_t first = 0;
  uint16_t rc = 0;
  for (uint32_t at = h.firstFree; at != 0;) {
    FrameHeader f;
    rc = ReadFrameHeader(at, f);
    if (rc != 0 && rc != kSquishDamaged) return rc;
    if (rc != 0 || !ValidFrame(at, f, kFrameFree) || !taken.insert(at).second) {
      if (prev != 0) {
        prevFrame.next = 0;
        if ((rc = WriteFrameHeader(prev, prevFrame)) != 0) return rc;
      }
      break;
    }
    if (first == 0) first = at;
    if (f.prev != prev) {
      f.prev = prev;
      if ((rc = WriteFrameHeader(at, f)) != 0) return rc;
    }
    prev = at;
    prevFrame = f;
    at = f.next;
  }
  h.firstFree = first;
  h.lastFree = prev;
  return 0;
}

// The first 500 frames of the free chain, checked on the way: a chain that does not
// hold together is repaired first.
uint16_t SquishArea::BuildFreeCache() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    cacheCount_ = 0;
    bool sound = true;
    uint32_t prev = 0;
    uint32_t at = header_.firstFree;
    while (at != 0 && cacheCount_ < kFreeCacheSize) {
      FrameHeader f;
      uint16_t rc = ReadFrameHeader(at, f);
      if (rc != 0 && rc != kSquishDamaged) return rc;
      if (rc != 0 || !ValidFrame(at, f, kFrameFree) || f.prev != prev) {
        sound = false;
        break;
      }
      cache_[cacheCount_++] = {at, f.frameLength};
      prev = at;
      at = f.next;
    }
    if (sound && at == 0 && prev != header_.lastFree) sound = false;
    if (sound) {
      cacheValid_ = true;
      return 0;
    }
    if (attempt == 0) {
      uint16_t rc = RepairBase();
      if (rc != 0) return rc;
    }
  }
  // Still not sound: no frame of it is reused.
  cacheCount_ = 0;
  cacheValid_ = true;
  return 0;
}

}  // namespace veldc::poster
