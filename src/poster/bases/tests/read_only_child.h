#pragma once

// A reader that may only read: a child process for which every file of the base and
// its directory deny writing. The tests run as root, where file modes deny nothing,
// so the child gives up root for an unprivileged user first; any write-mode open or
// create it attempted would then fail, not pass unseen. The writers' lock is held
// meanwhile by this process, so that a lock the reader tried would fail or wait too.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/file.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {

inline constexpr int kReaderCannotDropRoot = 100;
inline constexpr int kReaderWaited = 101;

// Every file of the directory with its bytes: what a reader must leave as it is.
inline std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = testing::ReadFile(entry.path().string());
  return files;
}

// Runs body as a reader of the directory, with byte 0 of lockFile locked by a writer,
// and returns the child's exit status: the body's result, 100 when root could not be
// given up, 101 when a helper waited to retry (a reader never waits), 102 when the
// writers' lock could not be taken here.
inline int RunAsReader(const std::string& dir, const std::string& lockFile,
                       const std::function<int()>& body) {
  namespace fs = std::filesystem;
  platform::File writer;
  if (writer.Open(lockFile, platform::OpenModeFromDos(0x42)) != 0 || writer.LockRegion(0, 1) != 0)
    return 102;
  for (const auto& entry : fs::directory_iterator(dir))
    fs::permissions(entry.path(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const int status = testing::RunInChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return kReaderCannotDropRoot;
    int waits = 0;
    PosterSettings s;
    s.wait = [&](int) { ++waits; };
    ScopedPosterSettings scoped(s);
    const int rc = body();
    return waits != 0 ? kReaderWaited : rc;
  });
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::directory_iterator(dir))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  return status;
}

}  // namespace veldc::poster
