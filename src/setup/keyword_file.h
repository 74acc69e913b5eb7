#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"
#include "shared/setup_record.h"

// VELDCHIT.CFG: the keyword file the door hands to its kit, made from the setup record.

namespace veldc::setup {

// The file's bytes: CR LF between lines, none after the last.
std::string KeywordFileText(const shared::SetupRecord& record);

// Writes the file at `path`: the text goes into a file beside it first and takes the
// name in one step once it is on disk, so a door starting meanwhile (or a kill) finds
// the old file or the new one, never half of one. With an error, `replaced` says
// whether the new file took the name all the same (only the directory did not reach
// the disk).
platform::Replacement WriteKeywordFile(std::string_view path, const shared::SetupRecord& record);

}  // namespace veldc::setup
