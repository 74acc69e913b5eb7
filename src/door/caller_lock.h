#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/open_retry.h"
#include "platform/file.h"

// Which callers are in a door right now, shared by all nodes: CALLERS.LCK in the door
// directory, an empty file on which a door holds one-byte region locks for its caller
// (at two offsets taken from the name) from start-up until it ends. The locks are
// open-file-description locks: the kernel drops them when the door's process is gone
// (also after a kill -9, on any node of this machine), so a lock that is held always
// belongs to a door that runs; no process id is kept or guessed at. The file is opened
// close-on-exec, so the poster a door runs never holds its caller's lock.
//
// A caller has one door at a time: a second door of the same caller finds both of the
// caller's locks held and is refused. Two names may share one offset; they share both
// only by a chance of about one in 2^62, so a different caller is never refused.
//
// The redemption recovery needs it too: under the caller's lock nothing else moves the
// caller's account, so the caller's own door settles that caller's journals under its
// lock, and another door settles them only when it can take the caller's locks itself.

namespace veldc::door {

inline constexpr std::string_view kCallerLockFileName = "CALLERS.LCK";

class CallerLocks {
 public:
  // Opens (creating when missing) the lock file; 0 or the DOS code.
  int Open(const FileOpener& opener, const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Takes the locks of this door's own caller, trying `attempts` times `pauseMs` apart
  // (another door's recovery holds them for a moment), and keeps them until the door
  // ends; true when the caller has no other door. A lock another caller shares is
  // left to that caller: the other one is enough.
  bool TakeOwn(std::string_view name, int attempts, int pauseMs);
  // Takes both locks of another caller without waiting; true when held (a lock that is
  // one of this door's own counts as held).
  bool TakeOther(std::string_view name);
  // Lets go of the locks taken through TakeOther.
  void ReleaseOther(std::string_view name);

  // The two offsets of the locks of `name` (its letters without regard to case).
  static std::array<uint32_t, 2> OffsetsOf(std::string_view name);

 private:
  bool IsOwn(uint32_t offset) const;
  platform::File file_;
  std::vector<uint32_t> own_;
};

}  // namespace veldc::door
