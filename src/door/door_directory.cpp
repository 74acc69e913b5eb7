/*
 * Picks the door directory by precedence; an empty string counts as not given, so a bare -D with
 * nothing after it leaves the choice to the environment.
 */
#include "door/door_directory.h"

namespace veldc::door {

DoorDirectory ChooseDoorDirectory(const std::optional<std::string>& fromCommandLine,
                                  const std::optional<std::string>& fromEnvironment,
                                  const std::string& current) {
  if (fromCommandLine && !fromCommandLine->empty()) return {*fromCommandLine, false};
  if (fromEnvironment && !fromEnvironment->empty()) return {*fromEnvironment, false};
  return {current, true};
}

}  // namespace veldc::door
