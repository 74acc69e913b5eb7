#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/open_retry.h"
#include "shared/access_option.h"

// The upgrade options the sysop set up in ACCESS.DAT.

namespace veldc::door {

constexpr std::string_view kOptionFileName = "ACCESS.DAT";
constexpr size_t kMaxOptions = 10;

// The used slots in file order, at most ten; none when the file cannot be read. A
// torn record at the end is ignored. A slot with a negative cost is not offered; its
// description goes to *refused.
std::vector<shared::AccessOption> LoadOptions(const FileOpener& opener, std::string_view path,
                                              int* dosError = nullptr,
                                              std::vector<std::string>* refused = nullptr);

}  // namespace veldc::door
