#pragma once

#include <string>
#include <string_view>

// The names of a directory as this process read them last, for finding a name in any
// case without reading a large directory again for every path that lies in it. A kept
// listing is used only while the directory's identity and its change and modification
// times are those it had when it was read, and only when those times lay well before
// the reading: a directory changed within the last few seconds may change again
// within the same tick of its file system's clock, so it is read anew each time.

namespace veldc::platform {

struct CaseFoldLookup {
  enum Kind { kFound, kMissing, kAmbiguous, kUnreadable } kind = kMissing;
  std::string name;   // the name on disk when found (the first one when ambiguous)
  std::string other;  // the second candidate when ambiguous
};

// Looks `name` up ignoring ASCII case among the entries of the host directory `dir`
// ("" or "." for the current one).
CaseFoldLookup FindIgnoringCase(const std::string& dir, std::string_view name);

}  // namespace veldc::platform
