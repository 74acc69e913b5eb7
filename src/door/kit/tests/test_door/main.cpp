// A small door on the kit for the kit's end-to-end tests. Options:
//   -S<dir> drop path, -C<file> keyword file, -L<file> log file, -LOCAL, -UTF8,
//   -P personalities, -H<file> leaving routine appending to <file>, -Q the leaving
//   routine asks a question first, -EARLY a kit call before the keyword file is named.
// It then reads one-letter commands at "Cmd> " (see Run below).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/kit/kit.h"
#include "platform/process.h"

namespace {

using namespace veldc::kit;

// Set from the options in main before Run starts. An empty hookFile means that no leaving routine
// is installed.
std::string hookFile;
bool hookAsks = false;
bool earlyStart = false;

// Opens and closes the file on each call, so the text is handed over even if the program ends
// right after. When the file can't be opened the text is dropped without a word.
void AppendTo(const std::string& path, const std::string& text) {
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// "hook" is written before the question, so the file shows that the routine was entered even if no
// answer ever comes. The "answered" line follows only once KitGetAnswer has returned.
void LeavingRoutine() {
  AppendTo(hookFile, "hook\n");
  if (hookAsks) {
    KitPrint("\n\rRefund? ");
    char answer = KitGetAnswer("YN");
    AppendTo(hookFile, std::string("answered ") + answer + "\n");
  }
  KitPrint("\n\r<HOOK>\n\r");
}

// Turns an unset variable into "", so callers never get a null pointer.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Returns when the door should end by returning from main.
void Run() {
  // A reference, not a copy: 'M' prints the fields as they stand now and 'W' changes them in
  // place.
  KitControl& c = Control();
  for (;;) {
    KitPrint("\n\rCmd> ");
    char key = KitGetAnswer("ATIUNBRPFMCWYKLZSQGEX");
    switch (key) {
      case 'A': {
        KitPrint("Answer> ");
        char a = KitGetAnswer("yN\n\r");
        // Printed as a number so that an Enter shows up in the output, as 13 for CR or 10 for LF.
        KitPrint("<A:%d>", a);
        break;
      }
      case 'T':
        KitPrint("Text> ");
        KitPrint("[%s]", KitInputLine(10, ' ', '~').c_str());
        break;
      case 'I': {
        // Two reads with no prompt between them, which shows what becomes of input sent ahead.
        // They are separate statements because the order of two calls inside one argument list is
        // not fixed.
        std::string first = KitInputLine(10, ' ', '~');
        std::string second = KitInputLine(10, ' ', '~');
        KitPrint("[%s][%s]", first.c_str(), second.c_str());
        break;
      }
      case 'U':
        KitPrint("Any> ");
        KitPrint("[%s]", KitInputLine(10, ' ', 255).c_str());
        break;
      case 'N':
        KitPrint("Number> ");
        KitPrint("[%s]", KitInputLine(5, '0', '9').c_str());
        break;
      case 'B': {
        // Only the sum of the line lengths is printed, so a large input can be checked by one
        // number. The closing END line is not counted.
        size_t total = 0;
        for (;;) {
          std::string line = KitInputLine(250, ' ', '~');
          if (line == "END") break;
          total += line.size();
        }
        KitPrint("<B:%zu>", total);
        break;
      }
      case 'R': {
        CommandResult r = KitRunCommand(Env("VELDC_TEST_COMMAND"));
        KitPrint("<R:%d,%d>", r.started ? 1 : 0, r.exitStatus);
        break;
      }
      case 'P':
        KitPage();
        KitPrint("<P>");
        break;
      case 'F':
        KitPrint("<F:%d>", KitSendFile(Env("VELDC_TEST_FILE")) ? 1 : 0);
        break;
      case 'M':
        KitPrint("<M:name=%s;baud=%u;ansi=%d;min=%d;kind=%d;node=%u;level=%u;bbs=%s;sysop=%s>",
                 c.CallerName.c_str(), c.Baud, c.AnsiCapable ? 1 : 0, c.MinutesLeft,
                 static_cast<int>(c.DropFileKind), c.NodeNumber, c.SecurityLevel, c.BbsName.c_str(),
                 c.SysopName.c_str());
        break;
      case 'C':
        KitPrint("`bright red`RED`white` \xC9\xCD\xBB");
        break;
      case 'W':
        // Changes all five fields that the write-back compares. The credit is raised by 100, so
        // its result depends on the value it had, and the date has a three-digit year, 101 for
        // 2001.
        c.SecurityLevel = 100;
        c.CallerFlags = {0x07, 0x10, 0, 0x81};
        c.NetmailCredit += 100;
        c.CallerGroup = 5;
        c.SubscriptionDate = "06-30-101";
        KitPrint("<W>");
        break;
      case 'Y':
        KitPrint("<Y>");
        // This loop has no way out of its own; it ends only if the program is ended from inside
        // KitYield, so control never runs on into 'K'.
        for (;;) KitYield();
      case 'K':
        KitPrint("<K:%d>", veldc::platform::ProcessId());
        break;
      case 'L':
        KitLocalPrint("LOCAL ONLY\n\r");
        KitPrint("<L>");
        break;
      case 'Z':
        KitClearScreen();
        KitPrint("<Z>");
        break;
      case 'S':
        // raise returns only after a handler has returned, so <S> appears only if the signal was
        // caught and did not end the program.
        std::raise(SIGTERM);
        KitPrint("<S>");
        break;
      // 'Q', 'G' and 'E' have no break and rely on KitExit not returning. 'X' is the way out that
      // goes back through main.
      case 'Q':
        KitExit(0, false);
      case 'G':
        KitExit(0, true);
      case 'E':
        KitExit(-1, false);
      case 'X':
        return;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  KitControl& c = Control();
  c.ProgramName = "TESTDOOR 1.0";
  c.ShowBanner = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The whole-word options are compared before the prefixes: "-LOCAL" also starts with "-L" and
    // would otherwise name a log file "OCAL".
    if (a == "-LOCAL") {
      c.ForceLocal = true;
      c.CallerName = "Local Sysop";
    } else if (a == "-UTF8") {
      c.Utf8Line = true;
    } else if (a == "-P") {
      c.UsePersonalities = true;
    } else if (a == "-EARLY") {
      earlyStart = true;
    } else if (a == "-Q") {
      hookAsks = true;
    } else if (a.rfind("-S", 0) == 0) {
      c.DropPath = a.substr(2);
    } else if (a.rfind("-C", 0) == 0) {
      c.ConfigFileName = a.substr(2);
    } else if (a.rfind("-L", 0) == 0) {
      c.LogPath = a.substr(2);
      c.UseLog = true;
    } else if (a.rfind("-H", 0) == 0) {
      hookFile = a.substr(2);
    }
  }
  if (earlyStart) {
    // As a door does for its local-mode name prompt: a kit call before the set-up.
    std::string config = c.ConfigFileName;
    // The name is taken away for this one call and put back afterwards, so that KitStart finds it
    // again.
    c.ConfigFileName.clear();
    KitClearScreen();
    c.ConfigFileName = config;
  }
  KitStart();
  if (c.UseLog) KitOpenLog();
  // Installed after KitStart has returned, so the hook is still unset while the kit starts.
  if (!hookFile.empty()) c.BeforeExitHook = LeavingRoutine;
  Run();
  // 7 differs from the 0 and -1 passed to KitExit, so a caller can tell that the door ended by
  // returning from main.
  return 7;
}
