#include "door/notifications.h"

#include "platform/process.h"

namespace veldc::door {

std::string FindPoster(std::string_view doorDir) {
  const std::vector<std::string> dirs = {doorDir.empty() ? std::string(".") : std::string(doorDir)};
  for (const char* name : {"vdcimprt", "VDCIMPRT.EXE"}) {
    std::string found = platform::FindProgram(name, dirs);
    if (!found.empty()) return found;
  }
  return {};
}

void NotifyAfterPurchase(DoorContext&, const std::string&) {}

}  // namespace veldc::door
