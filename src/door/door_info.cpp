/*
 * Holds the program's name, summary and usage text as one constant. It is data only:
 * ParseCommandLine reads the switches, and Door::Run chooses the directories and returns several
 * of the exit codes. A change to either needs the matching lines changed here too.
 */
#include "door/door_info.h"

namespace veldc::door {

// The extern declaration in the header gives this const external linkage; without that include it
// would be private to this file. Commas separate the three values, while the quoted lines of the
// usage text have none between them, so they join into one string and a stray comma would split
// it. Status 255 is kErrorlevelNoOption, -1, of which the BBS sees the low eight bits.
const shared::ProgramInfo kDoorInfo = {
    "veldchit",
    "the CHIT ID door: callers redeem prepaid IDs and buy access upgrades",
    "Usage: veldchit [-D<door directory>] [-S<drop file directory>] [-UTF8] [-LOCAL]\n"
    "       veldchit --help | -? | --version\n"
    "\n"
    "  -D<dir>   the door directory (VDCSETUP.CFG, ACCESS.DAT, VELDCHIT.USR, the\n"
    "            stock files); else $VELDC, else the current directory\n"
    "  -S<dir>   where the BBS wrote the drop file; else the directory started in\n"
    "            (DORINFO1.DEF or DORINFOn.DEF with EXITINFO.BBS, DOOR.SYS,\n"
    "            CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, DOOR32.SYS)\n"
    "  -UTF8     the caller's terminal speaks UTF-8, not code page 437\n"
    "  -LOCAL    run at this terminal without a drop file\n"
    "\n"
    "The caller's line is standard input and output, or the socket DOOR32.SYS names.\n"
    "After a purchase or a refund request the door posts messages through vdcimprt,\n"
    "found in the door directory or on PATH.\n"
    "\n"
    "Environment:\n"
    "  VELDC                 door directory when -D is not given\n"
    "  VELDC_DRIVE_<letter>  host directory of a DOS drive letter\n"
    "                        (VELDC_DRIVE_C=/srv/bbs)\n"
    "  VELDC_CHARSET         UTF-8 or CP437: the caller's and the console's charset\n"
    "  VELDC_CONSOLE         file or device for the sysop's console\n"
    "  VELDC_DEBUG=1         extra log lines\n"
    "  VELDC_POSTER          a program that posts in place of vdcimprt\n"
    "  VELDC_ON_UPGRADE      a program told of each purchase (waited for up to 30 s)\n"
    "                        (both: see /usr/share/veldchit/bridges/README)\n"
    "\n"
    "Log: the setup's log file name with \"%\" as the three-digit node (VDC%.LOG gives\n"
    "VDC001.LOG on node 1); VELDF<node>.LOG in the door directory without a setup.\n"
    "\n"
    "Exit status: 0 normal end, 1 no account or a switch it does not know (nothing\n"
    "read or written), 13 no VDCSETUP.CFG, 110 no drop file,\n"
    "111 carrier lost, 112 time limit, 113 inactivity, 114 sysop hang-up, 115 sysop\n"
    "return, 255 no upgrade option.\n",
};

}  // namespace veldc::door
