#pragma once

#include "importer/console.h"

namespace veldc::importer {

// The title banner on rows 1 to 3: blue frame, white title, red accents, on black.
void DrawBanner(Console& console);

}  // namespace veldc::importer
