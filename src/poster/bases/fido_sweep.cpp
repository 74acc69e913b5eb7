// Removing the temporary files of composers that were killed before their Save.

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "poster/bases/fido_area.h"

namespace veldc::poster {

using namespace fido;

void FidoArea::RemoveDeadComposerFiles() {
  const int64_t now = platform::UnixTimeNow();
  std::vector<std::string> left;
  for (const std::string& name : composerFiles_) {
    left.push_back(name);
    const std::string path = PathOf(name);
    // A live composer holds its file denying all others from just after creating it
    // until its rename, so this open fails on any file still in use. Holding it in turn
    // keeps a composer from taking it up while it is examined.
    platform::File held;
    if (held.Open(path, {platform::Access::kRead, platform::Share::kDenyAll}) != 0) continue;
    // The age covers the moment between a composer's create and its hold: the file is
    // brand new then. A file that is read-only was put there by someone else.
    int64_t modified = 0;
    if (held.ModifiedTime(&modified) != 0 || now - modified < kDeadComposerSeconds) continue;
    const platform::FileStatus status = platform::StatFile(path);
    if (!status.exists || status.readOnly) continue;
    if (!platform::NamesOpenFile(held, path)) continue;
    if (platform::RemoveFile(path) == 0) left.pop_back();
  }
  composerFiles_ = std::move(left);
}

}  // namespace veldc::poster
