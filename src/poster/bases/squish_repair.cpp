// What a writer that died half way leaves behind, found when the lock is taken and
// put right under it.
//
// The base header is the commit: the chain it names, walked forward from its first
// frame, holds the messages, and a frame linked past its last frame was never saved.
// The index follows the chain; a message the index lacks gets back the one number it
// can only have had, or else a new one, never a number another message may have had.
// A free frame is one reached from the free chain's head
// that is not in the message chain. Frames that neither chain reaches are lost space,
// never a message and never reused.
//
// A killed writer never leaves a frame on the committed chain that is not a whole
// message frame, nor a chain that stops before the header's last frame: that is
// damage, and the base is refused as it is. A header whose last (or first) frame
// stops short of messages that the index lists and the header counts was damaged
// too: the chain goes on over them.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "poster/bases/squish_area.h"
#include "poster/text_utils.h"

namespace veldc::poster {

using namespace squish;

// Cheap checks, a few header reads: every half-done change the writers make trips
// one. *why says which, for a reader that does not repair.
bool SquishArea::NeedsRepair(std::string* why) {
  const BaseHeader& h = header_;
  const std::string sqd = data_.Name(), sqi = indexFile_.Name();
  auto need = [&](const std::string& what) {
    *why = what;
    return true;
  };
  if (indexRagged_) return need(sqi + " ends in part of an index entry");
  if (count_ != h.numMsgs)
    return need(sqi + " holds " + std::to_string(count_) + " entries, but the base header of " +
                sqd + " counts " + std::to_string(h.numMsgs) + " messages");
  if ((h.firstFrame == 0) != (h.lastFrame == 0) || (h.numMsgs == 0) != (h.firstFrame == 0))
    return need("the base header of " + sqd + " names no first or last frame");
  if ((h.firstFree == 0) != (h.lastFree == 0))
    return need("the base header of " + sqd + " names half a free chain");
  if (h.nextUid == 0) return need("the base header of " + sqd + " gives message number 0 next");
  if (h.endFrame < h.EffectiveLength() || h.endFrame > dataSize_)
    return need("the end of frames in the base header lies outside " + sqd);
  for (uint32_t i = 0; i < count_; ++i)
    if (index_[i].offset < h.EffectiveLength() || index_[i].offset >= h.endFrame)
      return need(sqi + ": entry " + std::to_string(i + 1) + " points outside the frames of " +
                  sqd);
  if (h.numMsgs != 0) {
    if (index_[0].offset != h.firstFrame || index_[count_ - 1].offset != h.lastFrame)
      return need("the index and the base header of " + sqd +
                  " do not name the same first and last frames");
    FrameHeader f, n;
    if (ReadValidFrame(h.lastFrame, kFrameMessage, &f) != 0 || f.next != 0)
      return need("the last frame of " + sqd + " is damaged or linked further");
    // The link the next save builds on: the frame before the last one leads to it.
    if (f.prev != 0 && (ReadValidFrame(f.prev, kFrameMessage, &n) != 0 || n.next != h.lastFrame))
      return need("the frame before the last one of " + sqd + " does not lead to it");
    if (ReadValidFrame(h.firstFrame, kFrameMessage, &f) != 0 || f.prev != 0)
      return need("the first frame of " + sqd + " is damaged or linked back");
  }
  for (uint32_t i = 1; i < count_; ++i)
    if (index_[i].uid <= index_[i - 1].uid) return need(sqi + ": the numbers do not rise");
  if (count_ != 0 && index_[count_ - 1].uid >= h.nextUid)
    return need(sqi + " holds a number the base header has yet to give");
  if (h.firstFree != 0) {
    FrameHeader f;
    if (ReadValidFrame(h.lastFree, kFrameFree, &f) != 0 || f.next != 0)
      return need("the free chain of " + sqd + " does not end at its last frame");
    if (ReadValidFrame(h.firstFree, kFrameFree, &f) != 0 || f.prev != 0)
      return need("the free chain of " + sqd + " does not start at its first frame");
  }
  return false;
}

uint16_t SquishArea::Damaged(const std::string& what) {
  NoteDamage(what);
  return Fail(kSquishDamaged);
}

uint16_t SquishArea::RepairBase() {
  cacheValid_ = false;
  uint16_t rc = RefreshDataSize();
  if (rc != 0) return rc;
  BaseHeader& h = header_;
  const uint32_t fh = FrameHeaderSize();
  const std::string sqd = data_.Name();
  std::unordered_set<uint32_t> indexed;
  for (uint32_t i = 0; i < count_; ++i) indexed.insert(index_[i].offset);
  auto at = [](uint32_t offset) { return " at offset " + std::to_string(offset); };

  // The message chain as it stands, forward from the first frame; nothing is written
  // until it is known to hold together.
  struct Link {
    uint32_t offset;
    FrameHeader frame;
  };
  std::vector<Link> chain;
  std::unordered_set<uint32_t> seen;
  auto readMessageFrame = [&](uint32_t offset, FrameHeader* f, bool* valid) {
    const uint16_t r = ReadFrameHeader(offset, *f);
    if (r != 0 && r != kSquishDamaged) return r;
    *valid = r == 0 && ValidFrame(offset, *f, kFrameMessage) && !seen.count(offset);
    return uint16_t{0};
  };
  if (h.firstFrame == 0 && count_ > 0 && h.numMsgs > 0)
    return Damaged("the base header of " + sqd + " names no first frame for its messages");
  bool metLast = false, cutTail = false;
  for (uint32_t offset = h.firstFrame; offset != 0;) {
    FrameHeader f;
    bool valid = false;
    if ((rc = readMessageFrame(offset, &f, &valid)) != 0) return rc;
    if (!valid)
      return Damaged("the message chain of " + sqd + " reaches a frame" + at(offset) +
                     " that is no whole message frame");
    seen.insert(offset);
    chain.push_back({offset, f});
    if (offset == h.lastFrame) metLast = true;
    if (metLast && f.next != 0) {
      // Past the committed last frame: a save that was never committed, unless the
      // header counts more messages and the index lists the frame.
      FrameHeader n;
      bool nextValid = false;
      if (chain.size() >= h.numMsgs || !indexed.count(f.next)) {
        cutTail = true;
        break;
      }
      if ((rc = readMessageFrame(f.next, &n, &nextValid)) != 0) return rc;
      if (!nextValid || n.prev != offset) {
        cutTail = true;
        break;
      }
    }
    offset = f.next;
  }
  if (!metLast && h.lastFrame != 0) {
    // The chain ends without the header's last frame: only a chain of messages the
    // index lists, as many as the header counts, says the header was wrong.
    bool listed = chain.size() == h.numMsgs;
    for (const Link& l : chain) listed = listed && indexed.count(l.offset) != 0;
    if (!listed)
      return Damaged("the message chain of " + sqd + " ends before its last frame" +
                     at(h.lastFrame));
  }
  // Messages before the header's first frame, linked both ways and listed.
  while (!chain.empty() && chain.size() < h.numMsgs && chain.front().frame.prev != 0) {
    const uint32_t offset = chain.front().frame.prev;
    FrameHeader f;
    bool valid = false;
    if ((rc = readMessageFrame(offset, &f, &valid)) != 0) return rc;
    if (!valid || f.next != chain.front().offset || !indexed.count(offset)) break;
    seen.insert(offset);
    chain.insert(chain.begin(), Link{offset, f});
  }
  if (readOnly_) {
    // A reader goes by the chain as a writer would put it right, in memory only.
    std::vector<uint32_t> live;
    for (const Link& l : chain) live.push_back(l.offset);
    if (IndexChain(live) == 0) indexFromChain_ = true;
    return 0;
  }

  ++repairs_;
  uint32_t end = h.EffectiveLength();
  for (size_t i = 0; i < chain.size(); ++i) {
    FrameHeader& f = chain[i].frame;
    bool changed = false;
    const uint32_t prev = i == 0 ? 0 : chain[i - 1].offset;
    if (f.prev != prev) f.prev = prev, changed = true;
    if (i + 1 == chain.size() && cutTail && f.next != 0) f.next = 0, changed = true;
    if (changed && (rc = WriteFrameHeader(chain[i].offset, f)) != 0) return rc;
    end = std::max<uint32_t>(end, static_cast<uint32_t>(chain[i].offset + fh + f.frameLength));
  }
  h.firstFrame = chain.empty() ? 0 : chain.front().offset;
  h.lastFrame = chain.empty() ? 0 : chain.back().offset;
  h.numMsgs = static_cast<uint32_t>(chain.size());
  h.highMsg = h.numMsgs;

  std::vector<uint32_t> live;
  for (const Link& l : chain) live.push_back(l.offset);
  if ((rc = IndexChain(live)) != 0) return rc;

  rc = RepairFreeChain(live);
  if (rc != 0) return rc;
  // Frames of the free chain count towards the end of frames too.
  FrameHeader f;
  for (uint32_t offset = h.firstFree; offset != 0; offset = f.next) {
    if ((rc = ReadFrameHeader(offset, f)) != 0) return rc;
    end = std::max<uint32_t>(end, static_cast<uint32_t>(offset + fh + f.frameLength));
    if (offset == h.lastFree) break;
  }
  if (h.endFrame < end || h.endFrame > dataSize_) h.endFrame = end;

  if ((rc = WriteBaseHeader()) != 0) return rc;
  return WriteIndexFrom(0);
}

// The index for the chain's frames, in memory; the base header's counts follow it.
uint16_t SquishArea::IndexChain(const std::vector<uint32_t>& chain) {
  BaseHeader& h = header_;
  const uint32_t fh = FrameHeaderSize();
  uint16_t rc = 0;
  // The index in chain order; numbers kept where the old index knew the frame, and
  // given back where they are certain: a run of frames it lacks between two numbers
  // with exactly as many numbers free between them. Any other frame gets a new number,
  // since its old one cannot be told and may have been seen.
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
  std::vector<uint64_t> uids(chain.size(), 0);  // 0: not known
  uint64_t lastKnown = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    auto it = known.find(chain[i]);
    if (it != known.end() && it->second.uid > lastKnown) lastKnown = uids[i] = it->second.uid;
  }
  for (size_t i = 0; i < chain.size();) {
    if (uids[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < chain.size() && uids[j] == 0) ++j;
    const uint64_t below = i == 0 ? 0 : uids[i - 1];
    const uint64_t above = j == chain.size() ? nextUid : uids[j];
    if (above - below - 1 == j - i) {
      for (size_t k = i; k < j; ++k) uids[k] = below + 1 + (k - i);
    } else if (j < chain.size()) {
      // The run cannot be numbered in place: it and all after it go to the end.
      for (size_t k = j; k < chain.size(); ++k) uids[k] = 0;
      j = chain.size();
    }
    i = j;
  }
  for (size_t i = 0; i < chain.size(); ++i) {
    auto it = known.find(chain[i]);
    IndexEntry e;
    if (it != known.end() && uids[i] == it->second.uid) {
      e = it->second;
    } else {
      uint8_t to[kNameSize] = {};
      rc = ReadAt(chain[i] + fh + kMhTo, to, sizeof to);
      if (rc != 0) return rc;
      uint8_t attr[4] = {};
      if ((rc = ReadAt(chain[i] + fh + kMhAttr, attr, sizeof attr)) != 0) return rc;
      e.offset = chain[i];
      e.uid =
          static_cast<uint32_t>(std::min<uint64_t>(uids[i] != 0 ? uids[i] : nextUid++, UINT32_MAX));
      e.hash = SquishHash(CharsToString(to, kNameStored));
      if ((attr[0] & kAttrReceived) != 0) e.hash |= kHashReceived;
    }
    index_[i] = e;
  }
  count_ = static_cast<uint32_t>(chain.size());
  h.nextUid = static_cast<uint32_t>(std::min<uint64_t>(nextUid, UINT32_MAX));

  count_ = static_cast<uint32_t>(chain.size());
  h.nextUid = static_cast<uint32_t>(std::min<uint64_t>(nextUid, UINT32_MAX));
  return 0;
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
