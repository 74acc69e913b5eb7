/*
 * Converts one account between its fixed image and named fields; Decode keeps the whole image so
 * that Encode can start from it instead of from zeros.
 */
#include "shared/account_record.h"

#include <algorithm>

#include "shared/record_bytes.h"

namespace veldc::shared {

AccountRecord AccountRecord::Decode(std::span<const uint8_t> bytes) {
  AccountRecord r;
  // Short input leaves the rest of the image zero, and longer input is ignored.
  std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), r.Image.begin());
  const uint8_t* b = r.Image.data();
  r.name = GetText(b, kNameSlot);
  r.balance = GetI32(b + 36);
  r.total = GetI32(b + 40);
  r.deleteMark = GetU16(b + 44);
  return r;
}

std::array<uint8_t, AccountRecord::kSize> AccountRecord::Encode() const {
  std::array<uint8_t, kSize> out = Image;
  uint8_t* b = out.data();
  PutText(b, kNameSlot, name);
  PutI32(b + 36, balance);
  PutI32(b + 40, total);
  PutU16(b + 44, deleteMark);
  return out;
}

}  // namespace veldc::shared
