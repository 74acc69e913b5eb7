/*
 * Turns the base header, frame headers and index entries into little-endian file bytes and back,
 * and computes the receiver hash kept in the index. Frame headers and index entries have a field
 * for each stored byte, so encoding needs only the struct. The base header also keeps the raw
 * image it was decoded from, and encoding lays the fields over that image.
 */
#include "poster/bases/squish_format.h"

#include <algorithm>
#include <cstring>

#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster::squish {

using shared::GetU16;
using shared::GetU32;
using shared::PutU16;
using shared::PutU32;

void BaseHeader::Decode(const uint8_t* bytes, size_t size) {
  // Zeroing first makes fields beyond a short buffer decode as 0 instead of keeping bytes from an
  // earlier decode.
  image.fill(0);
  std::memcpy(image.data(), bytes, std::min(size, image.size()));
  const uint8_t* p = image.data();
  length = GetU16(p + kBhLength);
  numMsgs = GetU32(p + kBhNumMsgs);
  highMsg = GetU32(p + kBhHighMsg);
  keepMsgs = GetU32(p + kBhKeepMsgs);
  highWater = GetU32(p + kBhHighWater);
  nextUid = GetU32(p + kBhNextUid);
  firstFrame = GetU32(p + kBhFirstFrame);
  lastFrame = GetU32(p + kBhLastFrame);
  firstFree = GetU32(p + kBhFirstFree);
  lastFree = GetU32(p + kBhLastFree);
  endFrame = GetU32(p + kBhEndFrame);
  maxMsgs = GetU32(p + kBhMaxMsgs);
  keepDays = GetU16(p + kBhKeepDays);
  frameHeaderSize = GetU16(p + kBhFrameHeaderSize);
}

void BaseHeader::Encode(uint8_t* bytes) const {
  const size_t size = std::min<size_t>(EffectiveLength(), image.size());
  // The image goes first and the fields overwrite their places in it. The buffer needs at least
  // 132 bytes whatever the length says, because the last field ends there.
  std::memcpy(bytes, image.data(), size);
  PutU16(bytes + kBhLength, length);
  PutU32(bytes + kBhNumMsgs, numMsgs);
  PutU32(bytes + kBhHighMsg, highMsg);
  PutU32(bytes + kBhKeepMsgs, keepMsgs);
  PutU32(bytes + kBhHighWater, highWater);
  PutU32(bytes + kBhNextUid, nextUid);
  PutU32(bytes + kBhFirstFrame, firstFrame);
  PutU32(bytes + kBhLastFrame, lastFrame);
  PutU32(bytes + kBhFirstFree, firstFree);
  PutU32(bytes + kBhLastFree, lastFree);
  PutU32(bytes + kBhEndFrame, endFrame);
  PutU32(bytes + kBhMaxMsgs, maxMsgs);
  PutU16(bytes + kBhKeepDays, keepDays);
  PutU16(bytes + kBhFrameHeaderSize, frameHeaderSize);
}

void FrameHeader::Decode(const uint8_t* b) {
  id = GetU32(b);
  next = GetU32(b + 4);
  prev = GetU32(b + 8);
  frameLength = GetU32(b + 12);
  messageLength = GetU32(b + 16);
  controlLength = GetU32(b + 20);
  type = GetU16(b + 24);
  reserved = GetU16(b + 26);
}

void FrameHeader::Encode(uint8_t* b) const {
  PutU32(b, id);
  PutU32(b + 4, next);
  PutU32(b + 8, prev);
  PutU32(b + 12, frameLength);
  PutU32(b + 16, messageLength);
  PutU32(b + 20, controlLength);
  PutU16(b + 24, type);
  PutU16(b + 26, reserved);
}

void IndexEntry::Decode(const uint8_t* b) {
  offset = GetU32(b);
  uid = GetU32(b + 4);
  hash = GetU32(b + 8);
}

void IndexEntry::Encode(uint8_t* b) const {
  PutU32(b, offset);
  PutU32(b + 4, uid);
  PutU32(b + 8, hash);
}

uint32_t SquishHash(std::string_view text) {
  uint32_t h = 0;
  for (char c : text) {
    h = (h << 4) + static_cast<uint8_t>(LowerChar(c));
    // Bits 28 to 31 are folded into bits 4 to 7, and the next shift pushes the old ones out. A
    // short text has none: "ab" gives 0x61, then 0x610 + 0x62 = 0x672.
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h |= g >> 24;
      h |= g;
    }
  }
  return h & 0x7FFFFFFFu;
}

}  // namespace veldc::poster::squish
