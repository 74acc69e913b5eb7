#pragma once

#include <memory>
#include <string_view>

#include "poster/message_area.h"

// Turns an area text (a format letter, then the driver's location text) into a
// message area object. The reference owns the object; it is empty when there is none.

namespace veldc::poster {

using AreaRef = std::unique_ptr<MessageArea>;

// The longest location text a driver is handed.
inline constexpr size_t kMaxLocation = 128;

// Builds the driver for the first letter (H, S, F, E or J, either case) and hands it
// the rest of the text; false, and no object, for any other letter or a driver that
// could not be built.
bool CreateArea(std::string_view areaText, AreaRef& area);
// CreateArea, then Open; false, and no object, when either fails. *code, when given,
// receives the driver's Open code (0 when no driver was built).
bool OpenArea(std::string_view areaText, AreaRef& area, uint16_t* code = nullptr);
// Close, then DisposeArea; true when Close returned 0. False with no object.
bool CloseArea(AreaRef& area);
// Destroys the object; the reference becomes empty.
void DisposeArea(AreaRef& area);

}  // namespace veldc::poster
