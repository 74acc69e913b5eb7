/*
 * Converts the counters between memory and the little-endian MSGINFO.BBS record, and checks the
 * layout constants at compile time.
 */
#include "poster/bases/hudson_format.h"

#include "shared/record_bytes.h"

namespace veldc::poster::hudson {

using shared::GetU16;
using shared::PutU16;

void Counters::Encode(uint8_t* record) const {
  PutU16(record + kInfoLow, low);
  PutU16(record + kInfoHigh, high);
  PutU16(record + kInfoTotal, total);
  for (int b = 0; b < kBoards; ++b) PutU16(record + kInfoBoards + 2 * b, boards[b]);
}

Counters Counters::Decode(const uint8_t* record) {
  Counters c;
  c.low = GetU16(record + kInfoLow);
  c.high = GetU16(record + kInfoHigh);
  c.total = GetU16(record + kInfoTotal);
  for (int b = 0; b < kBoards; ++b) c.boards[b] = GetU16(record + kInfoBoards + 2 * b);
  return c;
}

// 6 bytes of counters and 200 boards of 2 bytes make 406.
static_assert(kInfoBoards + 2 * kBoards == kInfoSize);
static_assert(kHdrSubject + 1 + kSubjectMax == kHeaderSize);
static_assert(kBlockChars + 1 == kBlockSize);

}  // namespace veldc::poster::hudson
