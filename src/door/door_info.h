#pragma once

#include "shared/program_info.h"

namespace veldc::door {

// What veldchit --help and --version say.
extern const shared::ProgramInfo kDoorInfo;

}  // namespace veldc::door
