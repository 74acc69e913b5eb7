#pragma once

#include <optional>
#include <string>

#include "importer/console.h"

namespace veldc::importer {

// The directory named by VELDC, or by veldc when VELDC is not set; nothing when
// neither is set (or set empty).
std::optional<std::string> DirectoryFromEnvironment();

// The whole program: banner, environment line, working directory, the import, the
// closing lines. Returns the exit code.
int RunVdcutil(Console& console);

}  // namespace veldc::importer
