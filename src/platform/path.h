#pragma once

#include <string>
#include <string_view>

// Paths as the programs write them (DOS style, either separator, optional drive
// letter) turned into host paths.

namespace veldc::platform {

struct ResolvedPath {
  int error = 0;        // 0, or 3 when a directory on the way is missing, unmapped or ambiguous
  std::string path;     // the host path; the last component may not exist yet
  std::string message;  // why the path could not be resolved
  bool exists = false;  // the last component was found (a file, a directory or a link)
};

// Maps `\` to `/`, a leading `X:` through VELDC_DRIVE_X, and every existing component
// to its name on disk: the exact name first, else the one entry equal ignoring ASCII
// case. Two entries that differ only in case fail with a message instead of a guess
// (error 2 for the last component, 3 for a directory). On a drive, "." and ".." are
// taken by name, and a path that climbs above the drive's root fails with error 3: a
// drive path never leaves the directory mapped to it. Host paths stay as written.
// writtenMissing: the path as written was just tried and does not exist, so it is not
// looked at again.
ResolvedPath ResolvePath(std::string_view dosPath, bool writtenMissing = false);

// ResolvePath keeps the directories it found for the rest of the run (those named
// relative to the current directory until it changes): a path that names one of them
// in another case is taken in the case found. This forgets those at or below a host
// path that was renamed.
void ForgetKnownDirectoriesUnder(std::string_view hostPath);

// The host path as written: separators and the drive mapped, no name looked up. When
// it names an existing file, ResolvePath names the same file. Error 3 for an unmapped
// drive or a path that leaves its drive.
ResolvedPath PathAsWritten(std::string_view dosPath);

// The path with its directory resolved as ResolvePath does and its last name taken as
// written, not searched for in other cases: for a name that is new in its directory.
// `exists` is not set. Error 3 when the directory cannot be resolved.
ResolvedPath InResolvedDirectory(std::string_view dosPath);

// ResolvePath made absolute from the current directory, for a path handed to a
// program started elsewhere; the path as given when it cannot be resolved.
std::string AbsoluteHostPath(std::string_view dosPath);

// A path on a DOS drive names a place on that drive: the rest of a drive path (after
// "X:", separators already "/") with "." and ".." taken by name, as DOS takes them,
// rooted at the drive; false when it climbs above the root. So C:\..\x\ never names
// a directory beside the one the sysop mapped, whatever links lie on the way.
bool WithinDrive(std::string_view rest, std::string* plain);

// `\` replaced by `/`; nothing else changes.
std::string NormalizeSeparators(std::string_view path);

// True when `name` matches the DOS 8.3 wildcard `pattern` (`*`, `?`), ignoring case.
// A pattern without a dot matches only names without an extension.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The directory part of a path including its last separator ("" when none), and the
// name after it. Both separators count.
std::string DirectoryPart(std::string_view path);
std::string NamePart(std::string_view path);

// `dir` with a separator appended when it is not empty and does not end in one.
std::string WithTrailingSeparator(std::string_view dir);

// The current directory of the process as a host path ending without a separator.
std::string CurrentDirectory();

// Makes the directory current; 0 or a DOS code (3 when it does not exist).
int ChangeDirectory(std::string_view dosPath);

// True when the path names an existing directory.
bool IsDirectory(std::string_view dosPath);

// Creates one directory; 0, 80 when it already exists, 3 when its parent is missing.
int MakeDirectory(std::string_view dosPath);

}  // namespace veldc::platform
