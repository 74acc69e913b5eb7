#pragma once

#include "shared/program_info.h"

namespace veldc::lister {

// What vdcread --help and --version say.
extern const shared::ProgramInfo kListerInfo;

}  // namespace veldc::lister
