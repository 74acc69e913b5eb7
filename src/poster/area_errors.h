#pragma once

#include <cstdint>
#include <string>

namespace veldc::poster {

// A short text for a code from the file helpers or a driver, for the console line
// that follows a failure: "<what> (<code>)". Code 0 stands for "no driver".
std::string AreaErrorText(uint16_t code);

}  // namespace veldc::poster
