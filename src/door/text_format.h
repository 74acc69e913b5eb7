#pragma once

#include <string>

// printf-style formatting into a std::string, for screen texts and log lines.

namespace veldc::door {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace veldc::door
