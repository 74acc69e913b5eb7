#pragma once

#include <cstdint>
#include <string>

// Whole dollars as the sysop reads them: "$15.00", and "-$15.00" for money that left.

namespace veldc::shared {

std::string DollarsText(int64_t dollars);

}  // namespace veldc::shared
