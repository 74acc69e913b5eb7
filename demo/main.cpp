// vdcdemo <directory>: writes a sample door installation and lists the IDs to try.
// vdcdemo -summary <directory>: the callers' balances after a demo run.

#include <cstdio>
#include <string>

#include "demo_installation.h"
#include "platform/dos_error.h"
#include "shared/program_info.h"

namespace {

const veldc::shared::ProgramInfo kDemoInfo = {
    "vdcdemo",
    "writes a sample installation of the door to try it",
    "Usage: vdcdemo <directory>           writes a sample installation there\n"
    "       vdcdemo -summary <directory>  shows the callers' balances\n"
    "       vdcdemo --help | -? | --version\n"
    "\n"
    "A missing directory is created (its parent must exist); one that already holds\n"
    "door files is refused. make demo runs the door in the installation this writes.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written or read, or a switch it does\n"
    "not know, 2 command line not understood.\n",
};

// Goes to stderr and returns the exit status for a command line that was not understood, so main
// can return the call directly.
int Usage() {
  std::fprintf(stderr,
               "usage: vdcdemo <directory>           writes a sample installation there\n"
               "       vdcdemo -summary <directory>  shows the callers' balances\n");
  return 2;
}

// Code 2 means there is no accounts file yet, which is normal before the first run and so exits
// with 0. With any other code nothing is listed, even if ReadAccounts returned some accounts
// before it failed. A readable file without a full record prints only the heading.
int Summary(const std::string& dir) {
  int rc = 0;
  std::vector<veldc::demo::AccountLine> accounts = veldc::demo::ReadAccounts(dir, &rc);
  if (rc == 2) {
    std::printf("No caller has an account yet.\n");
    return 0;
  }
  if (rc != 0) {
    std::fprintf(stderr, "vdcdemo: cannot read VELDCHIT.USR in %s: %s\n", dir.c_str(),
                 veldc::platform::DosErrorText(rc));
    return 1;
  }
  std::printf("Accounts in VELDCHIT.USR:\n");
  for (const auto& a : accounts)
    std::printf("  %-35s balance $%ld.00, credited $%ld.00 in all\n", a.name.c_str(),
                static_cast<long>(a.balance), static_cast<long>(a.total));
  return 0;
}

int Write(const std::string& dir) {
  // This check must stay ahead of WriteDemoInstallation, which truncates the files it finds.
  std::vector<std::string> held = veldc::demo::DoorFilesIn(dir);
  if (!held.empty()) {
    std::string names;
    // The separator is added only once names holds something, giving "ACCESS.DAT, USED.ID" without
    // a leading comma.
    for (const std::string& name : held) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "vdcdemo: %s already holds files of a door installation (%s).\n"
                 "         The demo writes its sample IDs only into a directory without them.\n",
                 dir.c_str(), names.c_str());
    return 1;
  }
  veldc::demo::DemoIds ids;
  std::string failed;
  int rc = veldc::demo::WriteDemoInstallation(dir, &ids, &failed);
  if (rc != 0) {
    std::fprintf(stderr, "vdcdemo: cannot write %s in %s: %s\n", failed.c_str(), dir.c_str(),
                 veldc::platform::DosErrorText(rc));
    return 1;
  }
  std::printf("Sample installation written to %s\n\n", dir.c_str());
  std::printf("CHIT IDs a newcomer can try (each counts once):\n");
  std::printf("  $10:");
  for (const auto& id : ids.tens) std::printf(" %s", id.c_str());
  std::printf("\n  $25:");
  for (const auto& id : ids.twentyFives) std::printf(" %s", id.c_str());
  // The options and prices repeat by hand what OptionFile encodes, so both have to change
  // together; the board and the surcharge come from the shared constants.
  std::printf(
      "\n\nUpgrades on offer: A) level 30 for 3 months, $10  B) level 50 for a year, $35\n"
      "                   C) 100 NetMail credits, $5\n"
      "Each purchase posts a message to the sysop and one to the caller into board %d\n"
      "of the Hudson base in MSGBASE/; leaving with money left offers a cheque\n"
      "($%d surcharge).\n",
      veldc::demo::kDemoBoard, veldc::demo::kDemoSurcharge);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (veldc::shared::AnswerInfoRequest(argc, argv, kDemoInfo)) return 0;
  // Tested before the switch loop, so the word after -summary is taken as a directory even if it
  // begins with a dash.
  if (argc == 3 && std::string(argv[1]) == "-summary") return Summary(argv[2]);
  // Looks at each argument, so an unknown switch after a directory is refused too. -summary is let
  // through here, so that with a wrong number of arguments it gets the usage text and not a
  // complaint about an unknown switch.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && std::string(argv[i]) != "-summary")
      return veldc::shared::RefuseSwitch(kDemoInfo, argv[i]);
  // The count is tested first, so argv[1] is read only when it exists. The dash test catches
  // "vdcdemo -summary" without a directory, which has argc 2 and would otherwise be written to as
  // a directory of that name.
  if (argc != 2 || argv[1][0] == '-') return Usage();
  return Write(argv[1]);
}
