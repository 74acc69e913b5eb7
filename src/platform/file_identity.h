#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"

// Whether a name still leads to a file that is open. Another process can delete a file
// (and another create a new one under its name) between this program's open and its
// sharing check; a program that must not write into a deleted file asks this after
// the open succeeded.

namespace veldc::platform {

// True when `dosPath` names the very file `file` has open; false when the name is gone,
// names another file (one created after the open file was deleted) or `file` is closed.
bool NamesOpenFile(const File& file, std::string_view dosPath);

// The file a name leads to (through links), for telling whether two names lead to one
// file without looking either up twice.
struct FileIdentity {
  bool exists = false;
  bool directory = false;
  bool regular = false;  // a regular file (not a directory, device or pipe)
  bool missing = false;  // nothing of that name (or no directory on the way)
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The file `dosPath` leads to as written (one look at the disk). A name that does not
// exist as written gives exists == false here, even when another spelling of it does.
FileIdentity IdentityAsWritten(std::string_view dosPath);

// The file `dosPath` leads to: as written when it exists so, else under the spelling
// found ignoring case.
FileIdentity IdentityOf(std::string_view dosPath);

// The file `file` has open (exists == false when it is closed).
FileIdentity IdentityOfOpen(const File& file);

// True when both exist and are one file.
bool SameFileIdentity(const FileIdentity& a, const FileIdentity& b);

}  // namespace veldc::platform
