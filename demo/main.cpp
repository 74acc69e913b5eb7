// vdcdemo <directory>: writes a sample door installation and lists the IDs to try.

#include <cstdio>

#include "demo_installation.h"
#include "platform/dos_error.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vdcdemo <empty directory>\n");
    return 2;
  }
  veldc::demo::DemoIds ids;
  std::string failed;
  int rc = veldc::demo::WriteDemoInstallation(argv[1], &ids, &failed);
  if (rc != 0) {
    std::fprintf(stderr, "vdcdemo: cannot write %s in %s: %s\n", failed.c_str(), argv[1],
                 veldc::platform::DosErrorText(rc));
    return 1;
  }
  std::printf("Sample installation written to %s\n\n", argv[1]);
  std::printf("CHIT IDs a newcomer can try (each counts once):\n");
  std::printf("  $10:");
  for (const auto& id : ids.tens) std::printf(" %s", id.c_str());
  std::printf("\n  $25:");
  for (const auto& id : ids.twentyFives) std::printf(" %s", id.c_str());
  std::printf(
      "\n\nUpgrades on offer: A) level 30 for 3 months, $10  B) level 50 for a year, $35"
      "  C) 100 NetMail credits, $5\n");
  return 0;
}
