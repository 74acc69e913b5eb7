/*
 * Picks the setup's directory from VELDF or the current directory, treating an empty variable like
 * an unset one.
 */
#include "setup/setup_directory.h"

#include "platform/environment.h"
#include "platform/path.h"
#include "shared/ascii.h"

namespace veldc::setup {
namespace {

bool IsRoot(const std::string& dir) {
  return dir == "/" || dir == "\\" || (dir.size() == 3 && dir[1] == ':');
}

}  // namespace

std::string FindSetupDirectory() {
  std::string dir;
  if (auto veldf = platform::GetEnv("VELDF"); veldf && !veldf->empty()) {
    dir = *veldf;
    for (char& c : dir) c = shared::AsciiUpper(c);
  } else {
    dir = platform::CurrentDirectory();
  }
  // Strips repeated separators too, but stops at a root: "C:\" without its separator would mean
  // the drive's current directory.
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && !IsRoot(dir))
    dir.pop_back();
  return dir;
}

}  // namespace veldc::setup
