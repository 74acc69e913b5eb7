// vdcutil: merges new CHIT ID lists into the door's stock files.

#include <cstdio>
#include <string>
#include <vector>

#include "importer/console.h"
#include "importer/importer_info.h"
#include "importer/report_run.h"
#include "importer/vdcutil_run.h"

int main(int argc, char** argv) {
  if (veldc::shared::AnswerInfoRequest(argc, argv, veldc::importer::kImporterInfo)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (veldc::importer::AsksForReport(args)) return veldc::importer::RunReport(args, stdout, stderr);
  // Without -report nothing is understood: an import on a mistyped switch would merge
  // and delete the lists the sysop meant to look at.
  if (!args.empty()) return veldc::shared::RefuseSwitch(veldc::importer::kImporterInfo, args[0]);
  veldc::importer::Console console(veldc::importer::StandardOutputStyle(),
                                   [](std::string_view bytes) {
                                     std::fwrite(bytes.data(), 1, bytes.size(), stdout);
                                     std::fflush(stdout);
                                   });
  return veldc::importer::RunVdcutil(console);
}
