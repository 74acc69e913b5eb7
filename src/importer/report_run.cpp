/*
 * Decides whether a command line asks for the report and, if so, writes it. The switches are all
 * checked before the directory is looked at, so an unknown one ends the run with 1 and no report.
 * The report is built once, then formatted as a table or as CSV, and the exit code comes from that
 * same result.
 */
#include "importer/report_run.h"

#include <cctype>

#include "importer/importer_info.h"
#include "importer/ledger_report.h"
#include "importer/vdcutil_run.h"
#include "platform/path.h"

namespace veldc::importer {
namespace {

// Only the argument is lowered, so word has to be given in lower case.
bool Is(const std::string& arg, std::string_view word) {
  if (arg.size() != word.size()) return false;
  for (size_t i = 0; i < arg.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(arg[i])) != word[i]) return false;
  return true;
}

}  // namespace

bool AsksForReport(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (Is(arg, "-report")) return true;
  return false;
}

int RunReport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  bool csv = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (Is(args[i], "-report")) continue;
    if (Is(args[i], "-csv")) {
      csv = true;
      continue;
    }
    const std::string text = shared::UnknownSwitchText(kImporterInfo, args[i]);
    std::fwrite(text.data(), 1, text.size(), err);
    return 1;
  }
  std::string directory;
  if (std::optional<std::string> named = DirectoryFromEnvironment()) {
    if (!platform::IsDirectory(*named)) {
      std::fprintf(err, "vdcutil: the door directory %s does not exist\n", named->c_str());
      return 2;
    }
    directory = *named;
  }
  BooksReport report = BuildBooksReport(directory);
  std::string text = csv ? BooksCsv(report) : BooksTable(report);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  // Tested first, so a report with errors returns 2 whatever Clean() says.
  if (!report.errors.empty()) return 2;
  return report.Clean() ? 0 : 3;
}

}  // namespace veldc::importer
