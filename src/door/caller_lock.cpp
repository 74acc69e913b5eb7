#include "door/caller_lock.h"

#include "platform/clock.h"
#include "shared/ascii.h"

namespace veldc::door {
namespace {

constexpr platform::OpenMode kLockFileMode{platform::Access::kReadWrite, platform::Share::kDenyNone,
                                           platform::Create::kIfMissing, false};

std::string Upper(std::string_view name) {
  std::string upper;
  for (char c : name) upper += shared::AsciiUpper(c);
  return upper;
}

}  // namespace

uint32_t CallerLocks::OffsetOf(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : Upper(name)) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash & 0x7FFFFFFFu;
}

int CallerLocks::Open(const FileOpener& opener, const std::string& path) {
  return opener.Open(path, kLockFileMode, &file_);
}

bool CallerLocks::TakeOwn(std::string_view name, int attempts, int pauseMs) {
  if (!file_.IsOpen()) return false;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) platform::SleepMs(pauseMs);
    if (file_.LockRegion(OffsetOf(name), 1) == 0) {
      ownHeld_ = true;
      ownOffset_ = OffsetOf(name);
      return true;
    }
  }
  return false;
}

bool CallerLocks::TakeOther(std::string_view name) {
  if (!file_.IsOpen()) return false;
  // The same offset as our own caller's is ours already; locking it again through the
  // same open file would not conflict, but releasing it afterwards would drop ours.
  if (ownHeld_ && OffsetOf(name) == ownOffset_) return true;
  return file_.LockRegion(OffsetOf(name), 1) == 0;
}

void CallerLocks::ReleaseOther(std::string_view name) {
  if (!file_.IsOpen() || (ownHeld_ && OffsetOf(name) == ownOffset_)) return;
  file_.UnlockRegion(OffsetOf(name), 1);
}

}  // namespace veldc::door
