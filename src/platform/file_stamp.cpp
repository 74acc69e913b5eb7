/*
 * Compares two change stamps, for equality or for order; an invalid stamp makes either answer
 * false.
 */
#include <algorithm>
#include <utility>

#include "platform/file_identity.h"

// Comparing change stamps alike on every host.

namespace veldc::platform {

bool SameStamp(const ChangeStamp& a, const ChangeStamp& b) {
  return a.valid && b.valid && a.device == b.device && a.inode == b.inode &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanos == b.modifiedNanos &&
         a.changedSeconds == b.changedSeconds && a.changedNanos == b.changedNanos;
}

bool StampAfter(const ChangeStamp& later, const ChangeStamp& earlier) {
  if (!later.valid || !earlier.valid) return false;
  using Time = std::pair<int64_t, int32_t>;
  // Pairs compare seconds first, then nanoseconds. With earlier times of 10 s and 12 s, both later
  // times must exceed 12 s; one equal to it is not enough.
  const Time last = std::max(Time{earlier.modifiedSeconds, earlier.modifiedNanos},
                             Time{earlier.changedSeconds, earlier.changedNanos});
  return Time{later.modifiedSeconds, later.modifiedNanos} > last &&
         Time{later.changedSeconds, later.changedNanos} > last;
}

}  // namespace veldc::platform
