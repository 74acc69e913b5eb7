#pragma once

#include <string>

// printf-style formatting into a string, for the screens' "%-40s" and "%-5ld" values.

namespace veldc::setup {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace veldc::setup
