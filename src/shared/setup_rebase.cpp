#include "shared/setup_rebase.h"

#include "platform/file_identity.h"
#include "platform/path.h"
#include "shared/ascii.h"

namespace veldc::shared {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// DOS names ignore case, and both separators are one.
bool SameChar(char a, char b) {
  if (IsSeparator(a) && IsSeparator(b)) return true;
  return AsciiUpper(a) == AsciiUpper(b);
}

// The rest of `path` after the directory `dir` (written with or without its last
// separator), or false when `path` does not lie inside it.
bool InsideOf(std::string_view path, std::string_view dir, std::string_view* rest) {
  while (!dir.empty() && IsSeparator(dir.back())) dir.remove_suffix(1);
  if (dir.empty() || path.size() < dir.size()) return false;
  for (size_t i = 0; i < dir.size(); ++i)
    if (!SameChar(path[i], dir[i])) return false;
  if (path.size() == dir.size()) {
    *rest = {};
    return true;
  }
  if (!IsSeparator(path[dir.size()])) return false;  // C:\DOOR2 is not inside C:\DOOR
  *rest = path.substr(dir.size() + 1);
  return true;
}

char SeparatorOf(std::string_view dir) {
  for (size_t i = dir.size(); i > 0; --i)
    if (IsSeparator(dir[i - 1])) return dir[i - 1];
  return '/';
}

}  // namespace

Rebase RebaseSetupPaths(SetupRecord& record, std::string_view runningDir) {
  Rebase result;
  if (record.DoorDir.empty() || runningDir.empty()) return result;
  const platform::FileIdentity saved = platform::IdentityOf(record.DoorDir);
  const platform::FileIdentity running = platform::IdentityOf(runningDir);
  if (platform::SameFileIdentity(saved, running)) return result;

  std::string to(runningDir);
  if (!IsSeparator(to.back())) to += SeparatorOf(to);
  const std::string from = record.DoorDir;
  for (std::string* field :
       {&record.HudsonPath, &record.JamBasePath, &record.DoorDir, &record.SwapDir,
        &record.LogFileName, &record.Active10Path, &record.Active25Path, &record.RefundFilePath}) {
    std::string_view rest;
    if (!InsideOf(*field, from, &rest)) continue;
    *field = to + std::string(rest);
  }
  result.moved = true;
  result.from = from;
  result.to = record.DoorDir;
  return result;
}

}  // namespace veldc::shared
