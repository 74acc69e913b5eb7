/*
 * Converts an access option between its fixed-size byte record and separate fields; Decode and
 * Encode must use the same offsets.
 */
#include "shared/access_option.h"

#include <algorithm>

#include "shared/record_bytes.h"

namespace veldc::shared {

AccessOption AccessOption::Decode(std::span<const uint8_t> bytes) {
  AccessOption r;
  // Longer input is cut at kSize; shorter input leaves the rest of Image at its initial values.
  std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), r.Image.begin());
  const uint8_t* b = r.Image.data();
  r.Description = GetText(b, kDescriptionSlot);
  r.NewSecurity = GetI32(b + 61);
  std::copy_n(b + 65, 4, r.FlagSettings.begin());
  r.Cost = GetI32(b + 69);
  r.NetmailAward = GetI32(b + 73);
  r.Months = GetI32(b + 77);
  r.Group = GetI32(b + 81);
  return r;
}

std::array<uint8_t, AccessOption::kSize> AccessOption::Encode() const {
  // Starting from Image carries over the bytes that no field writes.
  std::array<uint8_t, kSize> out = Image;
  uint8_t* b = out.data();
  PutText(b, kDescriptionSlot, Description);
  PutI32(b + 61, NewSecurity);
  std::copy(FlagSettings.begin(), FlagSettings.end(), b + 65);
  PutI32(b + 69, Cost);
  PutI32(b + 73, NetmailAward);
  PutI32(b + 77, Months);
  PutI32(b + 81, Group);
  return out;
}

}  // namespace veldc::shared
