// Deleting messages: by unique id, and the purge down to the maximum after a save.
// A deleted frame leaves the message chain and the index before it joins the free
// chain, so that no frame is ever both a message and free.

#include "poster/bases/squish_area.h"

namespace veldc::poster {

using namespace squish;

uint16_t SquishArea::PlanRemoval(uint32_t place, Removal* removal) {
  removal->place = place;
  removal->offset = index_[place].offset;
  return ReadValidFrame(removal->offset, kFrameMessage, &removal->frame);
}

// The base header and the index without the message; nothing is written.
void SquishArea::RemoveInMemory(const Removal& r) {
  BaseHeader& h = header_;
  if (r.frame.prev == 0) h.firstFrame = r.frame.next;
  if (r.frame.next == 0) h.lastFrame = r.frame.prev;
  --h.numMsgs;
  h.highMsg = h.numMsgs;
  for (uint32_t i = r.place + 1; i < count_; ++i) index_[i - 1] = index_[i];
  --count_;
}

// The next frame's back link first, then the forward link that skips the frame.
uint16_t SquishArea::WriteRemovalLinks(const Removal& r) {
  return UnlinkFrame(r.frame);
}

// The frame becomes the free chain's tail: its own header, the old tail's link, the
// base header. A writer that dies before the last step leaves a tail the checks find.
uint16_t SquishArea::AppendToFreeChain(uint32_t offset) {
  BaseHeader& h = header_;
  FrameHeader f;
  uint16_t rc = ReadFrameHeader(offset, f);
  if (rc != 0) return rc;
  FrameHeader tail;
  const bool hasTail = h.firstFree != 0 && h.lastFree != 0;
  if (hasTail && (rc = ReadValidFrame(h.lastFree, kFrameFree, &tail)) != 0) return rc;
  f.type = kFrameFree;
  f.prev = hasTail ? h.lastFree : 0;
  f.next = 0;
  if ((rc = WriteFrameHeader(offset, f)) != 0) return rc;
  if (hasTail) {
    tail.next = offset;
    if ((rc = WriteFrameHeader(h.lastFree, tail)) != 0) return rc;
  } else {
    h.firstFree = offset;
  }
  h.lastFree = offset;
  if ((rc = WriteBaseHeader()) != 0) return rc;
  AddToCache(offset, f.frameLength);
  return 0;
}

// While the base holds more than its maximum, the message right after the kept ones
// goes: its neighbours are linked to each other here; the caller commits the header
// and the index and then frees the frames.
uint16_t SquishArea::Purge(std::vector<Removal>* removed) {
  const BaseHeader& h = header_;
  if (h.maxMsgs == 0 || h.maxMsgs <= h.keepMsgs) return 0;
  while (h.numMsgs > h.maxMsgs && h.keepMsgs < count_) {
    Removal r;
    uint16_t rc = PlanRemoval(h.keepMsgs, &r);
    if (rc != 0) return rc;
    if ((rc = WriteRemovalLinks(r)) != 0) return rc;
    RemoveInMemory(r);
    removed->push_back(r);
  }
  return 0;
}

// A deletion on its own commits first: the base header without the message, then
// its neighbours' links, then the index; until the index is written the counts
// disagree, which the checks see.
uint16_t SquishArea::DeleteAt(uint32_t place) {
  Removal r;
  uint16_t rc = PlanRemoval(place, &r);
  if (rc != 0) return rc;
  const BaseHeader before = header_;
  RemoveInMemory(r);
  if ((rc = WriteBaseHeader()) != 0) {
    header_ = before;
    WriteBaseHeader();
    LoadIndex();
    return rc;
  }
  if ((rc = WriteRemovalLinks(r)) != 0) return rc;
  if ((rc = WriteIndexFrom(place)) != 0) return rc;
  return AppendToFreeChain(r.offset);
}

uint16_t SquishArea::DeleteByUid(uint32_t uid) {
  if (!index_) return kSquishNoIndexMemory;
  uint32_t place = 0;
  if (!PlaceOfUid(uid, &place)) return 0;
  return DeleteAt(place);
}

}  // namespace veldc::poster
