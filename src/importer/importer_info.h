#pragma once

#include "shared/program_info.h"

namespace veldc::importer {

// What vdcutil --help and --version say.
extern const shared::ProgramInfo kImporterInfo;

}  // namespace veldc::importer
