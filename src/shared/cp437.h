#pragma once

// Code page 437 and UTF-8; the table lives with the host services, so that the
// setup's terminal uses the same one.

#include "platform/cp437.h"

namespace veldc::shared {

using platform::AppendCp437AsUtf8;
using platform::Cp437ToUnicode;
using platform::Cp437ToUtf8;
using platform::UnicodeToCp437;
using platform::Utf8ToCp437;

}  // namespace veldc::shared
