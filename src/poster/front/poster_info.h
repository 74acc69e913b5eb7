#pragma once

#include "shared/program_info.h"

namespace veldc::poster {

// What vdcimprt --help and --version say.
extern const shared::ProgramInfo kPosterInfo;

}  // namespace veldc::poster
