#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length-prefixed text fields of record images: a length byte, then up to `max`
// characters.

namespace veldc::poster {

// The field's text; a length byte beyond max counts as max.
std::string GetLengthPrefixed(const uint8_t* field, size_t max);
// Stores the text cut to max characters; the unused bytes of the field become 0.
void PutLengthPrefixed(uint8_t* field, size_t max, std::string_view text);

}  // namespace veldc::poster
