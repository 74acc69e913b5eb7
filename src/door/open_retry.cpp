/*
 * Opens files that another node may be holding, trying again after a pause until a time limit is
 * reached. OpenWithRetry handles one file and returns its DOS code; OpenAllWithRetry handles a
 * group and leaves a code in each member. OpenStillNamed adds a check that the path still names
 * the file it got. The policy's hooks may be left unset.
 */
#include "door/open_retry.h"

#include "door/text_format.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file_identity.h"

namespace veldc::door {

int OpenWithRetry(std::string_view path, platform::OpenMode mode, platform::File* file,
                  const RetryPolicy& policy) {
  if (policy.beforeOpen) policy.beforeOpen();
  const int64_t start = platform::MonotonicMs();
  for (int tries = 1;; ++tries) {
    int rc = file->Open(path, mode);
    // Only a sharing denial is worth waiting for; other denials return at once.
    if (rc == platform::kDosAccessDenied && file->LastDenial() != platform::Denial::kSharing) {
      // No other node holds it: waiting would not change a missing permission.
      if (policy.note)
        policy.note(Format("%.*s cannot be opened (%s), not waited on",
                           static_cast<int>(path.size()), path.data(),
                           platform::DenialText(file->LastDenial())));
      return rc;
    }
    if (rc != platform::kDosAccessDenied) {
      if (tries > 1 && policy.note)
        policy.note(Format("%.*s opened after %d tries (%s)", static_cast<int>(path.size()),
                           path.data(), tries, platform::DosErrorText(rc)));
      return rc;
    }
    const int64_t waited = platform::MonotonicMs() - start;
    // Checked after a failed try, so even a limit of 0 gives one try. Leaving aside the time the
    // opens take, a limit of 1000 with a pause of 300 tries at 0, 300, 600, 900 and 1200 ms, then
    // gives up.
    if (waited >= policy.limitMs) {
      if (policy.note)
        policy.note(Format("%.*s still in use after %d tries in %lld ms, given up",
                           static_cast<int>(path.size()), path.data(), tries,
                           static_cast<long long>(waited)));
      return rc;
    }
    if (tries == 1 && policy.note)
      policy.note(Format("%.*s in use by another program, waiting", static_cast<int>(path.size()),
                         path.data()));
    if (policy.yield) policy.yield();
    platform::SleepMs(policy.pauseMs);
  }
}

void OpenAllWithRetry(std::vector<GroupMember>& group, const RetryPolicy& policy) {
  if (policy.beforeOpen) policy.beforeOpen();
  const int64_t start = platform::MonotonicMs();
  for (int tries = 1;; ++tries) {
    // The group's size stands for "none refused"; otherwise this is the first member denied
    // access. Other errors, such as a missing file, cause no new round and stay in that member's
    // code.
    size_t refused = group.size();
    for (size_t i = 0; i < group.size(); ++i) {
      group[i].rc = group[i].file->Open(group[i].path, group[i].mode);
      if (group[i].rc == platform::kDosAccessDenied && refused == group.size()) refused = i;
    }
    if (refused == group.size()) {
      if (tries > 1 && policy.note)
        policy.note(Format("files opened together after %d tries", tries));
      return;
    }
    const std::string_view path = group[refused].path;
    const int64_t waited = platform::MonotonicMs() - start;
    // Giving up closes nothing: members that did open stay open, so the caller has to go by each
    // code.
    if (waited >= policy.limitMs) {
      if (policy.note)
        policy.note(Format("%.*s still in use after %d tries in %lld ms, given up",
                           static_cast<int>(path.size()), path.data(), tries,
                           static_cast<long long>(waited)));
      return;
    }
    // Everything is let go before the pause. Otherwise two nodes could each hold a file the other
    // is waiting for, and both would wait until their limits.
    for (GroupMember& m : group) m.file->Close();
    if (tries == 1 && policy.note)
      policy.note(Format("%.*s in use by another program, waiting", static_cast<int>(path.size()),
                         path.data()));
    if (policy.yield) policy.yield();
    platform::SleepMs(policy.pauseMs);
  }
}

int OpenStillNamed(const FileOpener& opener, std::string_view path, platform::OpenMode mode,
                   platform::File* file) {
  constexpr int kRaces = 50;  // each one needs another node's whole poster run
  for (int race = 0;; ++race) {
    int rc = opener.Open(path, mode, file);
    if (rc != 0) return rc;
    // The file may have been removed or renamed between the open and this check; writing would
    // then go to a file no longer found under the path.
    if (platform::NamesOpenFile(*file, path)) return 0;
    file->Close();
    // Counting from 0, this allows 51 opens before the caller is told access is denied, with the
    // file closed.
    if (race == kRaces) return platform::kDosAccessDenied;
  }
}

}  // namespace veldc::door
