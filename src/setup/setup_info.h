#pragma once

#include "shared/program_info.h"

namespace veldc::setup {

// What vdcsetup --help and --version say.
extern const shared::ProgramInfo kSetupInfo;

}  // namespace veldc::setup
