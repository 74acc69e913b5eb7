#pragma once

#include <cstdint>
#include <string>

namespace veldc::poster {

// A short text for a code from the file helpers or a driver, for the console line
// that follows a failure: "<what> (<code>)". Drivers number their own codes
// independently, so the area's format letter (H, S, F, E, J; 0 for none) picks whose
// code it is. Code 0 stands for "no driver".
std::string AreaErrorText(uint16_t code, char formatLetter = 0);

}  // namespace veldc::poster
