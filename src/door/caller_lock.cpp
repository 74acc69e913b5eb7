/*
 * Turns a caller's name into two byte offsets and holds region locks there through one open file.
 * Open comes first, since the taking methods fail without it. TakeOwn comes before TakeOther,
 * because own_ tells the latter which offsets must be neither locked again nor released.
 */
#include "door/caller_lock.h"

#include <algorithm>

#include "platform/clock.h"
#include "shared/ascii.h"

namespace veldc::door {
namespace {

constexpr platform::OpenMode kLockFileMode{platform::Access::kReadWrite, platform::Share::kDenyNone,
                                           platform::Create::kIfMissing, false};

// FNV-1a over the upper-cased name, from two different starting values.
uint32_t Hash(std::string_view name, uint32_t seed) {
  uint32_t hash = seed;
  for (char c : name) {
    hash ^= static_cast<uint8_t>(shared::AsciiUpper(c));
    hash *= 16777619u;
  }
  // The top bit is cleared, so an offset stays within 0 to 2147483647 and also fits a signed
  // 32-bit file position.
  return hash & 0x7FFFFFFFu;
}

}  // namespace

std::array<uint32_t, 2> CallerLocks::OffsetsOf(std::string_view name) {
  return {Hash(name, 2166136261u), Hash(name, 0x9E3779B9u)};
}

int CallerLocks::Open(const FileOpener& opener, const std::string& path) {
  return opener.Open(path, kLockFileMode, &file_);
}

bool CallerLocks::IsOwn(uint32_t offset) const {
  return std::find(own_.begin(), own_.end(), offset) != own_.end();
}

bool CallerLocks::TakeOwn(std::string_view name, int attempts, int pauseMs) {
  if (!file_.IsOpen()) return false;
  for (int i = 0; i < attempts; ++i) {
    // No pause precedes the first try: 20 attempts 100 ms apart pause for 1.9 seconds in all.
    if (i > 0) platform::SleepMs(pauseMs);
    for (uint32_t offset : OffsetsOf(name))
      if (!IsOwn(offset) && file_.LockRegion(offset, 1) == 0) own_.push_back(offset);
    if (!own_.empty()) return true;
  }
  return false;
}

bool CallerLocks::TakeOther(std::string_view name) {
  if (!file_.IsOpen()) return false;
  // An offset of our own caller's is ours already; locking it again through the same
  // open file would not conflict, but releasing it afterwards would drop ours.
  std::vector<uint32_t> taken;
  for (uint32_t offset : OffsetsOf(name)) {
    if (IsOwn(offset) || std::find(taken.begin(), taken.end(), offset) != taken.end()) continue;
    if (file_.LockRegion(offset, 1) != 0) {
      // All or nothing: when the second lock fails the first is given back, so a failed call
      // leaves nothing to release.
      for (uint32_t t : taken) file_.UnlockRegion(t, 1);
      return false;
    }
    taken.push_back(offset);
  }
  return true;
}

void CallerLocks::ReleaseOther(std::string_view name) {
  if (!file_.IsOpen()) return;
  const std::array<uint32_t, 2> offsets = OffsetsOf(name);
  for (size_t i = 0; i < offsets.size(); ++i) {
    // When both offsets are equal, the first pass has already released the byte.
    if (IsOwn(offsets[i]) || (i == 1 && offsets[1] == offsets[0])) continue;
    file_.UnlockRegion(offsets[i], 1);
  }
}

}  // namespace veldc::door
