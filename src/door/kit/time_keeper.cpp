/*
 * Keeps the time limit as one absolute deadline and the inactivity limit as a span since the last
 * key. While paused, pausedAt_ stands in for the current time and neither limit can expire; Resume
 * then moves the deadline on by the length of the pause.
 */
#include "door/kit/time_keeper.h"

namespace veldc::kit {

void TimeKeeper::Start(int64_t nowMs, int minutesLeft, int maximumMinutes, int inactivitySeconds) {
  if (maximumMinutes > 0 && minutesLeft > maximumMinutes) minutesLeft = maximumMinutes;
  if (minutesLeft < 0) minutesLeft = 0;
  deadlineMs_ = nowMs + int64_t{minutesLeft} * 60000;
  lastKeyMs_ = nowMs;
  inactivityMs_ = int64_t{inactivitySeconds > 0 ? inactivitySeconds : 0} * 1000;
  pausedAt_ = -1;
}

int TimeKeeper::MinutesLeft(int64_t nowMs) const {
  int64_t at = pausedAt_ >= 0 ? pausedAt_ : nowMs;
  int64_t left = deadlineMs_ - at;
  if (left <= 0) return 0;
  // Rounds up: 60000 ms left gives 1 and 60001 gives 2.
  return static_cast<int>((left + 59999) / 60000);
}

bool TimeKeeper::TimeUp(int64_t nowMs) const {
  return pausedAt_ < 0 && nowMs >= deadlineMs_;
}

void TimeKeeper::SetMinutesLeft(int64_t nowMs, int minutes) {
  deadlineMs_ = (pausedAt_ >= 0 ? pausedAt_ : nowMs) + int64_t{minutes < 0 ? 0 : minutes} * 60000;
}

void TimeKeeper::Cap(int64_t nowMs, int maximumMinutes) {
  if (maximumMinutes <= 0) return;
  int64_t latest = (pausedAt_ >= 0 ? pausedAt_ : nowMs) + int64_t{maximumMinutes} * 60000;
  if (deadlineMs_ > latest) deadlineMs_ = latest;
}

bool TimeKeeper::Inactive(int64_t nowMs) const {
  return pausedAt_ < 0 && inactivityMs_ > 0 && nowMs - lastKeyMs_ >= inactivityMs_;
}

void TimeKeeper::Pause(int64_t nowMs) {
  // A second Pause keeps the first moment, so the time already spent paused is still given back.
  if (pausedAt_ < 0) pausedAt_ = nowMs;
}

void TimeKeeper::Resume(int64_t nowMs) {
  if (pausedAt_ < 0) return;
  deadlineMs_ += nowMs - pausedAt_;
  lastKeyMs_ = nowMs;
  pausedAt_ = -1;
}

}  // namespace veldc::kit
