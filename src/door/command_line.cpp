#include "door/command_line.h"

#include <cctype>

namespace veldc::door {
namespace {

constexpr size_t kArgumentLength = 65;
constexpr size_t kDropPathLength = 59;

std::string Prepared(const std::string& arg) {
  std::string s = arg.substr(0, kArgumentLength);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = Prepared(args[i]);
    if (arg.empty() || arg[0] != '-') continue;
    if (arg == "-LOCAL") {
      result.local = true;
      continue;
    }
    if (arg == "-UTF8") {
      result.utf8 = true;
      continue;
    }
    char key = arg.size() < 2 ? '\0' : arg[1];
    if (key != 'S' && key != 'D') {
      if (!result.unknown) result.unknown = args[i];
      continue;
    }
    // The switch is matched in any case; its path keeps the case it was given in, which
    // on this host finds the directory at once instead of folding every name on the way.
    std::string value = args[i].substr(0, kArgumentLength).substr(2);
    // A bare switch takes the next argument when that is not a switch itself.
    if (value.empty() && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
      value = args[++i].substr(0, kArgumentLength);
    if (key == 'S')
      result.dropPath = value.substr(0, kDropPathLength);
    else
      result.doorDir = value;
  }
  return result;
}

}  // namespace veldc::door
