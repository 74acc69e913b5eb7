#pragma once

#include <cstdio>
#include <string>
#include <vector>

// vdcutil -report [-csv]: the books of the door directory on standard output.

namespace veldc::importer {

// True when one of the arguments is "-report" (any case).
bool AsksForReport(const std::vector<std::string>& args);

// Writes the report to `out`, error lines to `err`. Exit code: 0 the books agree,
// 1 the command line is not understood, 2 a file could not be read, 3 the books do
// not agree or the ledger is damaged.
int RunReport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace veldc::importer
