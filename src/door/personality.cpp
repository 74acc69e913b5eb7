/*
 * Three drop file kinds share one style name, and a kind without its own case, even one added
 * later, gets "Default".
 */
#include "door/personality.h"

namespace veldc::door {

std::string_view PersonalityFor(kit::DropFileKind kind) {
  switch (kind) {
    case kit::DropFileKind::kExitInfoS:
    case kit::DropFileKind::kExitInfoR1:
    case kit::DropFileKind::kExitInfoR2:
      return "RemoteAccess";
    case kit::DropFileKind::kDoorSysLong:
      return "PCBoard";
    case kit::DropFileKind::kDoorSysWildcat:
      return "Wildcat";
    default:
      return "Default";
  }
}

}  // namespace veldc::door
