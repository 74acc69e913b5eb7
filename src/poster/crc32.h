#pragma once

#include "shared/crc32.h"

namespace veldc::poster {

// The message bases use the one CRC-32 of the suite.
using shared::Crc32Update;

}  // namespace veldc::poster
