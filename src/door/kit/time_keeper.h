#pragma once

#include <cstdint>

// The caller's time in the door and the inactivity limit, on the monotonic clock.

namespace veldc::kit {

class TimeKeeper {
 public:
  // minutesLeft from the drop file, capped by maximumMinutes when that is above 0;
  // inactivitySeconds 0 means no inactivity limit.
  void Start(int64_t nowMs, int minutesLeft, int maximumMinutes, int inactivitySeconds);
  // Whole minutes left, a started minute counting as one; 0 once the time is up.
  int MinutesLeft(int64_t nowMs) const;
  bool TimeUp(int64_t nowMs) const;
  // Sets the minutes left from now on (the door or the sysop changed them).
  void SetMinutesLeft(int64_t nowMs, int minutes);
  void KeyPressed(int64_t nowMs) { lastKeyMs_ = nowMs; }
  // A limit named after the start: the inactivity limit, and a cap on what is left.
  void SetInactivityLimit(int seconds) {
    inactivityMs_ = int64_t{seconds > 0 ? seconds : 0} * 1000;
  }
  void Cap(int64_t nowMs, int maximumMinutes);
  bool Inactive(int64_t nowMs) const;
  // The clock stands still while the sysop chats with the caller.
  void Pause(int64_t nowMs);
  void Resume(int64_t nowMs);

 private:
  int64_t deadlineMs_ = 0;
  int64_t lastKeyMs_ = 0;
  int64_t inactivityMs_ = 0;
  int64_t pausedAt_ = -1;
};

}  // namespace veldc::kit
