/*
 * Holds the program's name, summary and help text as one constant, which main hands to the shared
 * code that answers information requests and refuses other arguments.
 */
#include "setup/setup_info.h"

namespace veldc::setup {

// Including the header matters: its extern declaration gives this const external linkage, without
// which main could not link to it. The usage lines are adjacent literals joined into one string,
// so a comma between them would start another field.
const shared::ProgramInfo kSetupInfo = {
    "vdcsetup",
    "full-screen setup of the VELDCHIT door",
    "Usage: vdcsetup\n"
    "       vdcsetup --help | -? | --version\n"
    "\n"
    "Edits VDCSETUP.CFG (created with defaults on the first run), the upgrade\n"
    "options in ACCESS.DAT and the callers' accounts in VELDCHIT.USR, and writes the\n"
    "door kit's VELDCHIT.CFG on Save & Exit. Needs a terminal of at least 80 x 24.\n"
    "Doors may be running meanwhile.\n"
    "\n"
    "Environment:\n"
    "  VELDF                 the setup directory (VDCSETUP.CFG, VELDCHIT.CFG); else\n"
    "                        the current directory\n"
    "  IM, FD                directory of a mailer's FD.SYS or SETUP.FD, read for a\n"
    "                        new setup\n"
    "  COMSPEC, SHELL        the shell of Exit / Dos Shell; else /bin/sh\n"
    "  VELDC_DRIVE_<letter>  host directory of a DOS drive letter\n"
    "\n"
    "Exit status: 0, or 1 when VDCSETUP.CFG could not be opened or created, a file\n"
    "could not be saved, there is no terminal, or it was given an argument.\n",
};

}  // namespace veldc::setup
