// vdcread: the sysop's look into a message area.

#include <iostream>
#include <string>
#include <vector>

#include "lister/lister_info.h"
#include "lister/lister_run.h"
#include "shared/console_text.h"

int main(int argc, char** argv) {
  // An info request ends the run here with status 0, before the console output is set up or the
  // arguments are taken as an area.
  if (veldc::shared::AnswerInfoRequest(argc, argv, veldc::lister::kListerInfo)) return 0;
  veldc::shared::ConsoleOut console;
  return veldc::lister::RunLister(std::vector<std::string>(argv + 1, argv + argc), console.stream(),
                                  std::cerr);
}
