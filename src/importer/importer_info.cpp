/*
 * Supplies the fixed wording vdcutil uses to describe itself, as one constant with no logic, so a
 * change to the switches, file names or exit codes elsewhere has to be carried into this text by
 * hand.
 */
#include "importer/importer_info.h"

namespace veldc::importer {

// The extern declaration in the header gives this const external linkage; without that include it
// would be local to this source file and other users would not link. The values are matched to the
// fields by position. The usage lines have no commas between them, so they join into one string,
// and a comma after one would start another field.
const shared::ProgramInfo kImporterInfo = {
    "vdcutil",
    "merges new CHIT ID lists into the door's stock files",
    "Usage: vdcutil\n"
    "       vdcutil -report [-csv]\n"
    "       vdcutil --help | -? | --version\n"
    "\n"
    "Merges CHIT10.TXT into ACTIVE10.DAT and CHIT25.TXT into ACTIVE25.DAT in the\n"
    "door directory, skipping IDs the stock files or USED.ID already hold and lines\n"
    "that are not 7-digit IDs, and deletes each list once it is merged. Doors may\n"
    "be running.\n"
    "\n"
    "  -report  shows the books instead: per denomination the IDs in stock, redeemed\n"
    "           and available; per caller the balance, what was credited, spent,\n"
    "           refunded and changed by the sysop, and whether the ledger\n"
    "           VELDCHIT.LED agrees with VELDCHIT.USR; damaged ledger entries by\n"
    "           number. Changes nothing.\n"
    "  -csv     the report as CSV, for a spreadsheet\n"
    "\n"
    "Environment:\n"
    "  VELDC (or veldc)      the door directory; else the current directory\n"
    "  VELDC_DRIVE_<letter>  host directory of a DOS drive letter\n"
    "\n"
    "Exit status: 0 every list merged (or none there), 1 a list could not be merged\n"
    "or deleted (it stays), the directory named by VELDC does not exist, or a\n"
    "switch it does not know (nothing read or changed).\n"
    "With -report: 0 the books agree, 1 the command line is not understood, 2 a file\n"
    "cannot be read, 3 the books do not agree or the ledger is damaged.\n",
};

}  // namespace veldc::importer
