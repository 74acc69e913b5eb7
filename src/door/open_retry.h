#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/file.h"

// Opening the files the door shares with other nodes: an open that another node's
// sharing mode denies is tried again for a while, so that a short hold elsewhere
// does not fail the caller.

namespace veldc::door {

struct RetryPolicy {
  std::function<void()> yield;  // called between tries (the kit services the line)
  int64_t limitMs = 20000;      // no new try once this long has passed since the first
  int pauseMs = 10;             // rest after each yield, so that waiting does not spin
  // Told when an open has to wait and how the wait ended, for the diagnostic log.
  std::function<void(std::string_view)> note;
  // Called before the first try: the kit sends what the caller is to see so far, so
  // that it never waits behind the file work that follows.
  std::function<void()> beforeOpen;
};

// Opens the file; 0, or the code of the last try. Only a sharing conflict (5 with
// Denial::kSharing) is tried again; any other failure, a permission the host refuses
// included, returns at once.
int OpenWithRetry(std::string_view path, platform::OpenMode mode, platform::File* file,
                  const RetryPolicy& policy);

// One file of a group opened together.
struct GroupMember {
  std::string_view path;
  platform::OpenMode mode;
  platform::File* file;
  int rc = 0;  // how its open ended: 0, or the DOS code
};

// Opens every file of the group, or none while another program's sharing refuses one
// of them: the files taken so far are closed again and the whole group is tried again
// later, so that the door never waits for one file while it holds another (a program
// that takes the same files in another order would wait for it in a circle). Once the
// policy's time is up the files are opened as far as they can be, each member's rc
// telling how.
void OpenAllWithRetry(std::vector<GroupMember>& group, const RetryPolicy& policy);

// The door's way of opening every shared file: OpenWithRetry with one policy.
class FileOpener {
 public:
  explicit FileOpener(RetryPolicy policy) : policy_(std::move(policy)) {}
  int Open(std::string_view path, platform::OpenMode mode, platform::File* file) const {
    return OpenWithRetry(path, mode, file, policy_);
  }
  void OpenAll(std::vector<GroupMember>& group) const { OpenAllWithRetry(group, policy_); }

 private:
  RetryPolicy policy_;
};

// Opens a file that other nodes may delete while this one opens it, as the poster
// erases a file once it has posted it. Between the open and its sharing check the
// name can come to lead to a new file, and writes would then go into the deleted one;
// so the name must still lead to the opened file, else the open is made again.
int OpenStillNamed(const FileOpener& opener, std::string_view path, platform::OpenMode mode,
                   platform::File* file);

}  // namespace veldc::door
