#pragma once

#include <string>
#include <string_view>

#include "door/kit/kit.h"

// The text of a notice: the sysop's template with its Ctrl-F codes filled in from the
// caller's data, or the built-in text when there is no template. Both come back as
// the bytes of a DOS text file, each line ending in CR LF.

namespace veldc::door {

// Ctrl-F: the byte after it names one of the caller's values.
constexpr char kTemplateCode = '\x06';

// The template read as a DOS text file (CR LF is one line end) with every code
// replaced by its value; a code that names no value is kept with the byte after it.
// A byte 0xFF ends the template.
std::string ExpandTemplate(std::string_view templateBytes, const kit::KitControl& caller);

// What the caller now has, for the sysop and for the caller.
std::string BuiltInSysopText(const kit::KitControl& caller);
std::string BuiltInCallerText(const kit::KitControl& caller);

}  // namespace veldc::door
