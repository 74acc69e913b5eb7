/*
 * Takes the importer from banner to exit code. The screen is set up first, then the directory is
 * settled, and the lists are imported only if that gave no error. A missing directory and a
 * finished import share the same ending: closing lines, EndWindow, Flush.
 */
#include "importer/vdcutil_run.h"

#include "importer/banner.h"
#include "importer/import_run.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "shared/environment_detect.h"

namespace veldc::importer {

std::optional<std::string> DirectoryFromEnvironment() {
  for (const char* name : {"VELDC", "veldc"}) {
    std::optional<std::string> value = platform::GetEnv(name);
    // A VELDC that is set but empty ends the search, so veldc is not tried: VELDC="" with
    // veldc=/bbs gives nothing.
    if (value) return value->empty() ? std::nullopt : value;
  }
  return std::nullopt;
}

int RunVdcutil(Console& console) {
  shared::EnvironmentInfo environment = shared::DetectEnvironment();
  console.ClearScreen();
  DrawBanner(console);
  console.SetWindow(5, 23);
  console.Printf("\n\r \xFE Running Under %s %d.%d", environment.name.c_str(), environment.major,
                 environment.minor);
  console.Flush();
  shared::ReleaseTimeSlice(environment);

  int rc = 0;
  ImportSettings settings;
  std::optional<std::string> directory = DirectoryFromEnvironment();
  if (!directory) {
    console.Print("\n\r \xFE No Environment found, use default directory");
  } else if (!platform::IsDirectory(*directory)) {
    // Importing from wherever the program was started would surprise the sysop.
    console.Printf("\n\r \xFE Directory %s not found, no list imported", directory->c_str());
    rc = 1;
  } else {
    settings.directory = *directory;
  }
  if (rc == 0) rc = ImportLists(settings, console);
  console.Print("\n\r\n\r");
  console.EndWindow();
  console.Flush();
  return rc;
}

}  // namespace veldc::importer
