#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/open_retry.h"
#include "platform/file.h"

// Which callers are in a door right now, shared by all nodes: CALLERS.LCK in the door
// directory, an empty file on which a door holds a one-byte region lock for its caller
// (at an offset taken from the name) from start-up until it ends; the lock goes with
// the process, so a killed door holds nothing.
//
// The redemption recovery needs it: a door killed between marking an ID and crediting
// it left a journal whose credit is judged by the caller's total on disk. Only while no
// door of that caller runs can the total not move under the recovery, nor can a door
// that loaded the account before write it back over a credit the recovery added. So
// the caller's own door settles that caller's journals under its lock, and another
// door settles them only when it can take the caller's lock itself.
//
// Two names can share an offset; the price is only that one waits for the other.

namespace veldc::door {

inline constexpr std::string_view kCallerLockFileName = "CALLERS.LCK";

class CallerLocks {
 public:
  // Opens (creating when missing) the lock file; 0 or the DOS code.
  int Open(const FileOpener& opener, const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Takes the lock of this door's own caller, trying `attempts` times `pauseMs` apart,
  // and keeps it until the door ends; true when held.
  bool TakeOwn(std::string_view name, int attempts, int pauseMs);
  // Takes the lock of another caller without waiting; true when held (also when it is
  // the offset of this door's own caller).
  bool TakeOther(std::string_view name);
  // Lets go of a lock taken through TakeOther.
  void ReleaseOther(std::string_view name);

  // The offset of the lock of `name` (its letters without regard to case).
  static uint32_t OffsetOf(std::string_view name);

 private:
  platform::File file_;
  bool ownHeld_ = false;
  uint32_t ownOffset_ = 0;
};

}  // namespace veldc::door
