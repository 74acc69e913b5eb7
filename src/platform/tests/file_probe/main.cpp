// A small program that makes one file call and prints its results, run under strace by
// the host fault tests so that a host call can be made to fail.
//   veldc_file_probe open <read|update> <path>   open: <code>
//   veldc_file_probe unlock <path>               unlock: <code> again: <code> other: <code>
//   veldc_file_probe replace <from> <to>         replace: <code> replaced: <0|1>

#include <cstdio>
#include <string>

#include "platform/file.h"

using namespace veldc::platform;

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step == "open" && argc == 4) {
    // Read deny-none: one share lock, one check. Update deny-write: two locks, one check.
    const bool update = std::string(argv[2]) == "update";
    const OpenMode mode = update ? OpenMode{Access::kReadWrite, Share::kDenyWrite}
                                 : OpenMode{Access::kRead, Share::kDenyNone};
    File file;
    std::printf("open: %d\n", file.Open(argv[3], mode));
    return 0;
  }
  if (step == "unlock" && argc == 3) {
    File file;
    if (file.Open(argv[2], {Access::kReadWrite}) != 0 || file.LockRegion(10, 5) != 0) return 2;
    const int first = file.UnlockRegion(10, 5);
    // Whether another open can lock the region before the second try, then the try.
    File other;
    int otherLock = other.Open(argv[2], {Access::kReadWrite});
    if (otherLock == 0) otherLock = other.LockRegion(10, 5);
    std::printf("unlock: %d again: %d other: %d\n", first, file.UnlockRegion(10, 5), otherLock);
    return 0;
  }
  if (step == "replace" && argc == 4) {
    const Replacement r = ReplaceFile(argv[2], argv[3]);
    std::printf("replace: %d replaced: %d\n", r.error, r.replaced ? 1 : 0);
    return 0;
  }
  std::fprintf(stderr, "usage: veldc_file_probe open|unlock|replace ...\n");
  return 1;
}
