/*
 * Holds the poster's name, one-line summary and usage text as constant data, with no logic of its
 * own. RunPoster hands the whole object to UsageHint when it meets a switch it does not know. The
 * text is typed by hand, not built from PostingSettings or the kExit constants, so a change to a
 * switch, default or exit status has to be made here too.
 */
#include "poster/front/poster_info.h"

namespace veldc::poster {

// The extern declaration in the included header gives this const external linkage; without it the
// name would be private to this file and RunPoster would not link. Adjacent literals join into one
// string, so each usage line carries its own newline.
const shared::ProgramInfo kPosterInfo = {
    "vdcimprt",
    "posts text files as messages into a BBS message base",
    "Usage: vdcimprt <file pattern> -A<letter><location> [-T<to>] [-S<subject>]\n"
    "                [-F<from>] [-O<address>] [-D<address>] [-P] [-E]\n"
    "       vdcimprt --help | -? | --version\n"
    "\n"
    "Each file matching the pattern (DOS wildcards, default VELDCHIT.TMP) becomes\n"
    "one message; a file whose message was saved is erased, any other is kept.\n"
    "\n"
    "  -A<letter><location>  the message area:\n"
    "                        H<board 001-200><directory>   Hudson,\n"
    "                                                      -AH005/srv/bbs/msgbase/\n"
    "                        J<path and base name>         JAM\n"
    "                        S<path and base name>         Squish\n"
    "                        E<area 0001-0999><directory>  Ezycom\n"
    "                        F<directory>                  Fido *.MSG\n"
    "  -T<name>              addressee (default All); \"_\" stands for a blank\n"
    "  -S<subject>           subject (default \"Your Access Level\")\n"
    "  -F<name>              sender (default Sysop)\n"
    "  -O<zone:net/node.point>  destination address\n"
    "  -D<zone:net/node.point>  origin address\n"
    "  -P, -E                private and erase (both on already)\n"
    "\n"
    "Lines may end with CR LF, LF or CR. Lines of a file that start with %T, %S,\n"
    "%F, %O, %D, %P or %E set the same values. Control characters in names and\n"
    "the subject are dropped.\n"
    "\n"
    "Environment:\n"
    "  VELDC_DRIVE_<letter>  host directory of a DOS drive letter in a location\n"
    "  VELDC_CHARSET         UTF-8 or CP437 for the console lines\n"
    "\n"
    "Exit status: 0 every file posted (or none matched), 1 empty command line or a\n"
    "switch it does not know (nothing posted), 2 a file could not be posted.\n",
};

}  // namespace veldc::poster
