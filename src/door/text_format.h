#pragma once

#include <string>
#include <string_view>

// printf-style formatting into a std::string, for screen texts and log lines.

namespace veldc::door {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bytes a DOS text-mode write stores for `text`: every line feed becomes CR LF.
std::string DosText(std::string_view text);

}  // namespace veldc::door
