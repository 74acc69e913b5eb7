/*
 * Cuts, rebuilds and matches DOS-style paths purely as strings. MatchesWildcard splits pattern and
 * name at their last dot and compares the two halves field by field. DirectoryPart and NamePart
 * cut a path at the same place, so their results joined give the path back. WithinDrive splits at
 * '/' only, so backslashes have to be converted first, as NormalizeSeparators does.
 */
#include <cctype>
#include <vector>

#include "platform/path.h"

// The parts of path handling that are text only, the same on every host.

namespace veldc::platform {
namespace {

bool MatchField(std::string_view pattern, std::string_view name) {
  size_t j = 0;
  for (char c : pattern) {
    if (c == '*') return true;
    if (c == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() || std::toupper(static_cast<unsigned char>(name[j])) !=
                                std::toupper(static_cast<unsigned char>(c)))
      return false;
    ++j;
  }
  return j == name.size();
}

// Without a dot the extension is empty, so "*" matches only names without an extension, while
// "*.*" matches those too.
void SplitExtension(std::string_view s, std::string_view* stem, std::string_view* ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    *stem = s;
    *ext = {};
  } else {
    *stem = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

}  // namespace

bool WithinDrive(std::string_view rest, std::string* plain) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      // Climbing above the root fails, as "a/../../b" does, and leaves *plain untouched.
      if (kept.empty()) return false;
      kept.pop_back();
    } else if (!part.empty() && part != ".") {
      kept.push_back(part);
    }
    start = end + 1;
  }
  // A path ending in a separator, "." or ".." names a directory and keeps its separator.
  const size_t lastSep = rest.rfind('/');
  const std::string_view last = lastSep == std::string_view::npos ? rest : rest.substr(lastSep + 1);
  const bool trailing = last.empty() || last == "." || last == "..";
  plain->clear();
  for (std::string_view part : kept) {
    *plain += '/';
    *plain += part;
  }
  // "a/b/.." becomes "/a/", and an empty rest becomes "/".
  if (plain->empty() || trailing) *plain += '/';
  return true;
}

std::string NormalizeSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (name == "." || name == "..") return false;
  std::string_view ps, pe, ns, ne;
  SplitExtension(pattern, &ps, &pe);
  SplitExtension(name, &ns, &ne);
  return MatchField(ps, ns) && MatchField(pe, ne);
}

std::string DirectoryPart(std::string_view path) {
  size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos) {
    // "C:file" gives "C:" with no separator, because "C:/" would mean the root instead of the
    // drive's current directory.
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
    return {};
  }
  return std::string(path.substr(0, sep + 1));
}

std::string NamePart(std::string_view path) {
  size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos) {
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(2));
    return std::string(path);
  }
  return std::string(path.substr(sep + 1));
}

std::string WithTrailingSeparator(std::string_view dir) {
  std::string out(dir);
  // An empty directory stays empty: a separator would turn it into the root.
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
  return out;
}

}  // namespace veldc::platform
