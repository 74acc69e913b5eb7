#pragma once

#include <string_view>

#include "door/kit/kit.h"

// The status-line style that suits the BBS that wrote the drop file.

namespace veldc::door {

std::string_view PersonalityFor(kit::DropFileKind kind);

}  // namespace veldc::door
