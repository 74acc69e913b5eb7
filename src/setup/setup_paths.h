#pragma once

#include <string>
#include <string_view>

// Paths as the sysop types them into the setup: drive paths (C:\BBS\DOOR\) and host
// paths (/srv/bbs/door/) both work, and each keeps the separator it was written with.

namespace veldc::setup {

// The separator a path is written with: its last `\` or `/`; `\` when it has none.
char SeparatorOf(std::string_view path);

// True when the text ends in a separator or is a bare drive ("C:").
bool EndsInSeparator(std::string_view path);

// `name` inside the directory `dir`, with the directory's own separator; `name` alone
// when `dir` is empty.
std::string InDirectory(std::string_view dir, std::string_view name);

// What the paths form does to an edited value: a directory that is not empty and does
// not end in a separator gets one, then ASCII letters become upper case. The platform
// finds existing names whatever their case, so an upper-cased host path still leads
// to the same directory.
void ApplyPathRules(std::string& text, bool directory);

// Whether an edited path leads somewhere: a directory must exist; a file path
// (`directory` false) needs its directory to exist. An empty text counts as fine.
bool PathResolves(std::string_view text, bool directory);

}  // namespace veldc::setup
