/*
 * Holds the fixed text behind vdcread's --help and --version as one constant record, with no code
 * to run. The usage text restates what other sources decide: column widths from list_line.cpp,
 * flag letters from the table in message_lister.cpp, exit statuses from lister_run.h. Nothing ties
 * them together at compile time, so a change there has to be repeated here by hand.
 */
#include "lister/lister_info.h"

namespace veldc::lister {

// A const at namespace scope has internal linkage unless declared extern first, so the include
// above is what lets other sources link to it. The initializers go by position: name, one-line
// purpose, then the usage, whose adjacent literals join into one string.
const shared::ProgramInfo kListerInfo = {
    "vdcread",
    "lists the messages of a BBS message area and shows their text",
    "Usage: vdcread -A<letter><location>               list the messages\n"
    "       vdcread -A<letter><location> <number>...   show these messages\n"
    "       vdcread -A<letter><location> --all         show every message\n"
    "       add --raw to show header fields and text as stored\n"
    "       vdcread --help | -? | --version\n"
    "\n"
    "The area is written as vdcimprt takes it: -AH001/srv/bbs/msgbase/ is board 1\n"
    "of the Hudson base in /srv/bbs/msgbase/ (letters H Hudson, J JAM, S Squish,\n"
    "E Ezycom, F Fido *.MSG). The list shows number, date, time, sender, addressee,\n"
    "subject and flags in at most 79 columns (names cut to 15 characters, the\n"
    "subject to 20; a message shown by its number has them in full). Flags, as\n"
    "letters in the list: P Pvt private, L Local, R Rcvd received, C Crash, K K/S\n"
    "kill/sent, S Sent, A File attach, F FReq file request, Q RRq receipt request,\n"
    "U ARq audit request, T Rcpt receipt, E Echo waiting for export, D Del deleted.\n"
    "Control characters stored in a message (ESC, BEL and the like, which would\n"
    "steer the terminal) are shown as '?', in a header field also CR and LF;\n"
    "--raw writes the stored bytes instead, for a program reading the output.\n"
    "Nothing is written: the base is opened read-only, a missing base is reported,\n"
    "not created, and a damaged one is not repaired but shown as far as it can be\n"
    "read, with a line on standard error saying what is damaged.\n"
    "\n"
    "Environment:\n"
    "  VELDC_DRIVE_<letter>  host directory of a DOS drive letter in a location\n"
    "  VELDC_CHARSET         UTF-8 or CP437 for the output\n"
    "\n"
    "Exit status: 0 shown, 1 command line not understood, 2 no such base or it\n"
    "cannot be opened, 3 a message asked for is not there.\n",
};

}  // namespace veldc::lister
