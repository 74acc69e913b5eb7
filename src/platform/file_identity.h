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

// What a file's own entry says about its last change, for telling that a directory had
// nothing created, removed or renamed in it since an earlier look, without listing it.
// Only file systems that keep these times for directories and are not shared through a
// network cache (where another host's change can be missing from what is read here)
// give valid stamps.
struct ChangeStamp {
  bool valid = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modifiedSeconds = 0;
  int32_t modifiedNanos = 0;
  int64_t changedSeconds = 0;  // the status change, which no program can set back
  int32_t changedNanos = 0;
};

// The stamp of the directory (or file) `dosPath`, found as IdentityOf finds it.
ChangeStamp StampOf(std::string_view dosPath);
// Sets the file's times to now as its file system's own clock gives them (the times a
// write would get), found as written; 0, or 1 where the host cannot do it that way.
int TouchFile(std::string_view dosPath);
// True when both are valid and every field matches.
bool SameStamp(const ChangeStamp& a, const ChangeStamp& b);
// True when both are valid and both times of `later` come after both of `earlier`.
bool StampAfter(const ChangeStamp& later, const ChangeStamp& earlier);

}  // namespace veldc::platform
