#pragma once

#include <string>

// Where the setup keeps its files: VDCSETUP.CFG and VELDCHIT.CFG.

namespace veldc::setup {

constexpr const char* kSetupFileName = "VDCSETUP.CFG";
constexpr const char* kKeywordFileName = "VELDCHIT.CFG";

// The value of VELDF upper-cased, else the current directory; without a trailing
// separator unless it is a root ("/", "C:\").
std::string FindSetupDirectory();

}  // namespace veldc::setup
