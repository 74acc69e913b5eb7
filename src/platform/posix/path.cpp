#include "platform/path.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/directory_names.h"
#include "platform/dos_error.h"

namespace veldc::platform {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Result of looking for one component in a directory.
struct Lookup {
  enum Kind { kFound, kMissing, kAmbiguous } kind;
  std::string name;   // the name on disk when found
  std::string other;  // the second candidate when ambiguous
};

// knownMissing: the exact name was just looked for and is not there.
Lookup FindComponent(const std::string& dir, const std::string& name, bool knownMissing = false) {
  std::string base = dir.empty() ? std::string(".") : dir;
  if (!knownMissing && Exists(WithTrailingSeparator(base) + name))
    return {Lookup::kFound, name, {}};
  const CaseFoldLookup found = FindIgnoringCase(base, name);
  switch (found.kind) {
    case CaseFoldLookup::kFound:
      return {Lookup::kFound, found.name, {}};
    case CaseFoldLookup::kAmbiguous:
      return {Lookup::kAmbiguous, found.name, found.other};
    case CaseFoldLookup::kMissing:
    case CaseFoldLookup::kUnreadable:
      break;
  }
  return {Lookup::kMissing, {}, {}};
}

// Maps a leading "X:" of a path (separators already "/") through VELDC_DRIVE_X; a path
// without a drive stays as it is. False, with the error and its text in result, when
// the drive is not mapped or the path leaves it.
bool MapDrive(std::string* path, ResolvedPath* result) {
  if (path->size() < 2 || !std::isalpha(static_cast<unsigned char>((*path)[0])) ||
      (*path)[1] != ':')
    return true;
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>((*path)[0])));
  const std::string var = std::string("VELDC_DRIVE_") + drive;
  const char* mapped = std::getenv(var.c_str());
  if (mapped == nullptr || *mapped == '\0') {
    result->error = kDosPathNotFound;
    result->message = std::string("drive ") + drive + ": is not mapped (set " + var + ")";
    return false;
  }
  std::string rest;
  if (!WithinDrive(std::string_view(*path).substr(2), &rest)) {
    result->error = kDosPathNotFound;
    result->message = std::string("the path leads above the root of drive ") + drive +
                      ": (the directory " + var + " names)";
    return false;
  }
  std::string root = mapped;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  *path = (root == "/") ? rest : root + rest;
  return true;
}

}  // namespace

std::string AbsoluteHostPath(std::string_view dosPath) {
  ResolvedPath resolved = ResolvePath(dosPath);
  if (resolved.error != 0) return std::string(dosPath);
  if (!resolved.path.empty() && resolved.path[0] == '/') return resolved.path;
  return WithTrailingSeparator(CurrentDirectory()) + resolved.path;
}

ResolvedPath PathAsWritten(std::string_view dosPath) {
  ResolvedPath result;
  std::string path = NormalizeSeparators(dosPath);
  if (MapDrive(&path, &result)) result.path = path;
  return result;
}

namespace {

// Directories this process has found, by their names on disk, so that a path that
// names one of them in another case (a setup's upper-cased copy of the door
// directory that the command line names as it is) is taken at once, as a name that
// exists as written is, without reading every directory on the way to fold its case.
class KnownDirectories {
 public:
  // `dir` ends with a separator.
  void Remember(const std::string& dir) {
    std::lock_guard<std::mutex> lock(guard_);
    if (std::find(dirs_.begin(), dirs_.end(), dir) != dirs_.end()) return;
    if (dirs_.size() == kKept) dirs_.erase(dirs_.begin());
    dirs_.push_back(dir);
  }

  void ForgetRelative() {
    std::lock_guard<std::mutex> lock(guard_);
    dirs_.erase(std::remove_if(dirs_.begin(), dirs_.end(),
                               [](const std::string& known) { return known[0] != '/'; }),
                dirs_.end());
  }

  void ForgetUnder(const std::string& path) {
    const std::string dir = WithTrailingSeparator(path);
    std::lock_guard<std::mutex> lock(guard_);
    dirs_.erase(std::remove_if(dirs_.begin(), dirs_.end(),
                               [&](const std::string& known) {
                                 return known.compare(0, dir.size(), dir) == 0;
                               }),
                dirs_.end());
  }

  // The path with its longest leading directory that equals a known one ignoring case
  // spelled as that one is; false when none does, or when it is spelled so already.
  bool Respelled(const std::string& path, std::string* respelled) {
    std::lock_guard<std::mutex> lock(guard_);
    const std::string* best = nullptr;
    for (const std::string& dir : dirs_) {
      if (dir.size() > path.size() || (best != nullptr && dir.size() <= best->size())) continue;
      if (!EqualsIgnoringCase(std::string_view(path).substr(0, dir.size()), dir)) continue;
      best = &dir;
    }
    if (best == nullptr || path.compare(0, best->size(), *best) == 0) return false;
    *respelled = *best + path.substr(best->size());
    return true;
  }

 private:
  static constexpr size_t kKept = 16;
  std::mutex guard_;
  std::vector<std::string> dirs_;
};

KnownDirectories& Known() {
  static KnownDirectories known;
  return known;
}

ResolvedPath ResolveMapped(const std::string& path, bool writtenMissing);

}  // namespace

void ForgetKnownDirectoriesUnder(std::string_view hostPath) {
  Known().ForgetUnder(std::string(hostPath));
}

ResolvedPath ResolvePath(std::string_view dosPath, bool writtenMissing) {
  ResolvedPath result;
  std::string path = NormalizeSeparators(dosPath);
  if (!MapDrive(&path, &result)) {
    result.path = path;
    return result;
  }
  // A known directory that has gone since leaves the path to be looked up in full.
  std::string respelled;
  if (Known().Respelled(path, &respelled)) {
    result = ResolveMapped(respelled, false);
    if (result.error == 0) return result;
  }
  result = ResolveMapped(path, writtenMissing);
  if (result.error == 0) {
    if (result.exists && !result.path.empty() && result.path.back() == '/')
      Known().Remember(result.path);
    else if (const std::string dir = DirectoryPart(result.path); !dir.empty() && dir != "/")
      Known().Remember(dir);
  }
  return result;
}

namespace {

ResolvedPath ResolveMapped(const std::string& path, bool writtenMissing) {
  ResolvedPath result;
  bool absolute = !path.empty() && path[0] == '/';
  bool trailing = !path.empty() && path.back() == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }

  // A path whose every component exists as written resolves to itself, and so does
  // the directory of a file not yet created: one lstat each instead of one per
  // component. Only what fails to match exactly is looked up component by component.
  auto joined = [&](size_t count) {
    std::string s = absolute ? "/" : "";
    for (size_t i = 0; i < count; ++i) {
      s += parts[i];
      if (i + 1 < parts.size() || trailing) s += '/';
    }
    return s;
  };
  size_t exact = 0;  // leading components known to exist as written
  if (!parts.empty()) {
    if (!writtenMissing && Exists(joined(parts.size()))) {
      result.path = joined(parts.size());
      result.exists = true;
      return result;
    }
    if (parts.size() > 1 && Exists(joined(parts.size() - 1))) exact = parts.size() - 1;
  }

  std::string out = joined(exact);
  bool missing = false;  // a component was not found: the rest is taken as written
  for (size_t i = exact; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string name = part;
    if (!missing && part != "." && part != "..") {
      // The full path's probe has just failed for the name in a directory found as
      // written.
      Lookup found = FindComponent(out, part, last && i == exact && !trailing);
      if (found.kind == Lookup::kAmbiguous) {
        result.error = last ? kDosFileNotFound : kDosPathNotFound;
        result.message = "the names " + found.name + " and " + found.other + " in " +
                         (out.empty() ? std::string(".") : out) +
                         " differ only in case; rename one of them";
        result.path = path;
        return result;
      }
      if (found.kind == Lookup::kFound) {
        name = found.name;
        if (last) result.exists = true;
      } else {
        missing = true;
        if (!last) {
          result.error = kDosPathNotFound;
          result.message = "directory " + out + part + " does not exist";
        }
      }
    }
    out += name;
    if (!last || trailing) out += '/';
  }
  if (out.empty()) out = absolute ? "/" : ".";
  result.path = out;
  return result;
}

}  // namespace

ResolvedPath InResolvedDirectory(std::string_view dosPath) {
  const std::string path = NormalizeSeparators(dosPath);
  const size_t sep = path.rfind('/');
  // A bare name, or a drive and a name ("C:X"), lies in a directory named by what
  // comes before it.
  const size_t nameStart =
      sep == std::string::npos ? (path.size() >= 2 && path[1] == ':' ? 2 : 0) : sep + 1;
  const std::string directory = path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  ResolvedPath result;
  if (directory.empty()) {
    result.path = name;
    return result;
  }
  result = ResolvePath(directory);
  if (result.error == 0 && !result.exists && result.path != "/") {
    result.error = kDosPathNotFound;
    result.message = "directory " + result.path + " does not exist";
  }
  if (result.error != 0) return result;
  result.path = WithTrailingSeparator(result.path) + name;
  result.exists = false;
  return result;
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return std::string(buf.data());
}

int ChangeDirectory(std::string_view dosPath) {
  ResolvedPath r = ResolvePath(dosPath);
  if (r.error != 0) return r.error;
  if (chdir(r.path.c_str()) != 0)
    return errno == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno);
  // Directories known by a relative name lie elsewhere now.
  Known().ForgetRelative();
  return 0;
}

bool IsDirectory(std::string_view dosPath) {
  ResolvedPath r = ResolvePath(dosPath);
  if (r.error != 0) return false;
  struct stat st;
  return stat(r.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int MakeDirectory(std::string_view dosPath) {
  ResolvedPath r = ResolvePath(dosPath);
  if (r.error != 0) return r.error;
  if (mkdir(r.path.c_str(), 0777) != 0) {
    if (errno == ENOENT) return kDosPathNotFound;
    return DosErrorFromErrno(errno);
  }
  return 0;
}

}  // namespace veldc::platform
