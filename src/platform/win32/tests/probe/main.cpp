// A second process for the Windows platform tests: opens, locks and reports what the
// platform layer returned as its exit status, or writes back what it was started with.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/descriptor_info.h"
#include "platform/environment.h"
#include "platform/file.h"

using namespace veldc::platform;

namespace {

// ACCESS r/w/rw, SHARE c/all/write/read/none.
OpenMode ModeOf(const std::string& a, const std::string& s) {
  OpenMode mode;
  mode.access = a == "r" ? Access::kRead : (a == "w" ? Access::kWrite : Access::kReadWrite);
  mode.share = s == "all"     ? Share::kDenyAll
               : s == "write" ? Share::kDenyWrite
               : s == "read"  ? Share::kDenyRead
               : s == "none"  ? Share::kDenyNone
                              : Share::kCompatibility;
  return mode;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // hold PATH ACCESS SHARE [OFFSET LENGTH]: opens (and locks the region), says "held"
  // and keeps both until its standard input ends or it is killed.
  if (command == "hold" && argc > 4) {
    File f;
    int rc = f.Open(argv[2], ModeOf(argv[3], argv[4]));
    if (rc == 0 && argc > 6)
      rc = f.LockRegion(static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 0)),
                        static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 0)));
    if (rc != 0) return rc;
    std::printf("held\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
  }
  // open PATH ACCESS SHARE [create]
  if (command == "open" || command == "lock") {
    if (argc < 5) return 100;
    OpenMode mode = ModeOf(argv[3], argv[4]);
    if (command == "open" && argc > 5 && std::string(argv[5]) == "truncate")
      mode.create = Create::kTruncate;
    File f;
    const int rc = f.Open(argv[2], mode);
    if (command == "open" || rc != 0) return rc == 0 ? 0 : (command == "lock" ? 100 + rc : rc);
    // lock PATH ACCESS SHARE OFFSET LENGTH
    if (argc < 7) return 100;
    return f.LockRegion(static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 0)),
                        static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 0)));
  }
  // args OUT...: the arguments after OUT, one a line, into OUT.
  if (command == "args" && argc > 2) {
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 101;
    for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
  }
  // env NAME: the variable's value on standard output, "unset" when it is not set.
  if (command == "env" && argc > 2) {
    const auto v = GetEnv(argv[2]);
    std::printf("%s", v ? v->c_str() : "unset");
    return 0;
  }
  // kind N: what the descriptor or inherited socket N is, as DescriptorKind's number.
  if (command == "kind" && argc > 2)
    return static_cast<int>(DescribeDescriptor(std::atoi(argv[2])).kind);
  // line N: the caller's line on inherited handle N. A wait of 300 ms with nothing sent
  // answers "T" (when it lasted that long), then every byte is sent back until the
  // caller hangs up (0), the line fails (3) or nothing comes for 20 s (4). How the line
  // runs goes to standard output.
  if (command == "line" && argc > 2) {
    const int fd = std::atoi(argv[2]);
    std::printf("%s", LineNote(fd).c_str());
    const int64_t start = MonotonicMs();
    const bool quiet = WaitForInput(fd, 300) == LineWait::kTimeout;
    const uint8_t answer = quiet && MonotonicMs() - start >= 300 ? 'T' : 'E';
    if (WriteLineBytes(fd, &answer, 1, true) != 1) return 3;
    for (;;) {
      if (WaitForInput(fd, 20000) != LineWait::kReadable) return 4;
      uint8_t buffer[256];
      const long n = ReadLineBytes(fd, buffer, sizeof buffer);
      if (n == 0) return 0;
      if (n == -2) return 3;
      for (long done = 0; done < n;) {
        const long w = WriteLineBytes(fd, buffer + done, static_cast<size_t>(n - done), true);
        if (w <= 0) return 3;
        done += w;
      }
    }
  }
  if (command == "exit" && argc > 2) return std::atoi(argv[2]);
  if (command == "sleep" && argc > 2) {
    SleepMs(std::atoi(argv[2]));
    return 0;
  }
  return 100;
}
