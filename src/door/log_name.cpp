#include "door/log_name.h"

#include "door/text_format.h"
#include "platform/file_identity.h"
#include "platform/path.h"
#include "shared/ascii.h"

namespace veldc::door {

std::string LogFileNameFor(std::string_view configured, uint16_t node) {
  if (configured.empty()) return Format("VELDF%d.LOG", node);
  std::string digits = Format("%03d", node);
  std::string out;
  for (char c : configured) {
    if (c == '%')
      out += digits;
    else
      out += c;
  }
  return out;
}

std::string LogPathProblem(std::string_view path, const std::vector<std::string>& dataFiles) {
  if (path.empty()) return "no name";
  const std::string name = platform::NamePart(path);
  if (name.empty()) return "it names a directory";
  const platform::FileIdentity log = platform::IdentityOf(path);
  if (log.directory) return "it names a directory";
  for (const std::string& data : dataFiles) {
    if (shared::EqualsIgnoringCase(name, platform::NamePart(data)))
      return "it names the door's file " + platform::NamePart(data);
    // A log that is not there yet is no data file's; a data file is looked at once,
    // under its name as the door writes it (it creates its files so).
    if (log.exists && platform::SameFileIdentity(log, platform::IdentityAsWritten(data)))
      return "it names the door's file " + platform::NamePart(data);
  }
  return {};
}

}  // namespace veldc::door
