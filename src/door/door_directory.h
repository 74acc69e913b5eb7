#pragma once

#include <optional>
#include <string>

// Where the door's files are: the -D directory, else VELDC, else the current one.

namespace veldc::door {

struct DoorDirectory {
  std::string path;
  bool fellBack = false;  // neither -D nor VELDC named one: the current directory
};

DoorDirectory ChooseDoorDirectory(const std::optional<std::string>& fromCommandLine,
                                  const std::optional<std::string>& fromEnvironment,
                                  const std::string& current);

}  // namespace veldc::door
