/*
 * Joins, normalises and checks typed paths as text; PathResolves is the one that asks the platform
 * about directories.
 */
#include "setup/setup_paths.h"

#include "platform/path.h"
#include "shared/ascii.h"

namespace veldc::setup {

char SeparatorOf(std::string_view path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? '\\' : path[at];
}

bool EndsInSeparator(std::string_view path) {
  if (path.empty()) return false;
  if (path.back() == '\\' || path.back() == '/') return true;
  return path.size() == 2 && path[1] == ':';
}

std::string InDirectory(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // A bare drive counts as ended: "C:" and "A.CFG" give "C:A.CFG", while "C:\BBS" gives
  // "C:\BBS\A.CFG".
  if (!out.empty() && !EndsInSeparator(out)) out += SeparatorOf(dir);
  out += name;
  return out;
}

void ApplyPathRules(std::string& text, bool directory) {
  // This test leaves out the bare-drive case of EndsInSeparator, so "C:" as a directory becomes
  // "C:\".
  if (directory && !text.empty() && text.back() != '\\' && text.back() != '/')
    text += SeparatorOf(text);
  for (char& c : text) c = shared::AsciiUpper(c);
}

bool PathResolves(std::string_view text, bool directory) {
  if (text.empty()) return true;
  if (directory) return platform::IsDirectory(text);
  std::string dir = platform::DirectoryPart(text);
  return dir.empty() || platform::IsDirectory(dir);
}

}  // namespace veldc::setup
