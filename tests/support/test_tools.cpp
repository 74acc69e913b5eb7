/*
 * Finds outside programs by walking PATH and, when one is absent, works out whether the test skips
 * or fails. CheckTool drives the rest: a hit from FindTool ends it at once, a miss goes to the
 * package table, the CI setting and, for optional tools, a question to dpkg. Search results are
 * not kept, so a changed PATH counts from the next call.
 */
#include "test_tools.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>

#include "test_support.h"

namespace veldc::testing {
namespace {

struct Tool {
  const char* package;  // the Debian package scripts/ensure-deps.sh installs it from
  bool optionalInCi;    // may be missing in CI too (see CheckTool)
};

const std::map<std::string, Tool, std::less<>>& Tools() {
  static const std::map<std::string, Tool, std::less<>> tools = {
      {"crashmail", {"crashmail", false}},   {"faketime", {"faketime", false}},
      {"groff", {"groff-base", false}},      {"ip", {"iproute2", false}},
      {"jamnntpd", {"jamnntpd:i386", true}}, {"python3", {"python3", false}},
      {"shellcheck", {"shellcheck", false}}, {"strace", {"strace", false}},
      {"timeout", {"coreutils", false}},     {"tmux", {"tmux", false}},
      {"unshare", {"util-linux", false}},
  };
  return tools;
}

// Whether dpkg has the i386 architecture: then jamnntpd:i386 can be installed.
bool HasI386Architecture() {
  const std::string dpkg = FindTool("dpkg");
  if (dpkg.empty()) return false;
  const ProcessResult r = RunProcess({dpkg, "--print-foreign-architectures"}, "");
  std::istringstream lines(r.output);
  // The match must be a whole line, and it counts only if dpkg also exited with 0.
  for (std::string line; std::getline(lines, line);)
    if (line == "i386") return r.exitStatus == 0;
  return false;
}

}  // namespace

std::string FindTool(const std::string& name) {
  // A name with a slash would bypass the PATH search, so it counts as not found.
  if (name.empty() || name.find('/') != std::string::npos) return {};
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty entry means the current directory: "/bin::/usr/bin" is searched as "/bin", "." and
    // "/usr/bin".
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    // Directories usually carry the execute bit too, so access alone would accept one with the
    // tool's name.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

std::string Emulator() {
  const char* emulator = std::getenv("VELDC_EMULATOR");
  return emulator == nullptr ? "" : emulator;
}

bool InCi() {
  const char* ci = std::getenv("CI");
  // Case is ignored, so "TRUE" counts, but "1" does not.
  return ci != nullptr && strcasecmp(ci, "true") == 0;
}

ToolCheck CheckTool(const std::string& name) {
  ToolCheck check;
  check.path = FindTool(name);
  if (!check.path.empty()) return check;
  const auto known = Tools().find(name);
  // A tool absent from the table is still checked; its own name then stands in for the package.
  const std::string package = known != Tools().end() ? known->second.package : name;
  check.message =
      name + " is not on PATH (package " + package + "; scripts/ensure-deps.sh installs it)";
  if (known != Tools().end() && known->second.optionalInCi) {
    // The only build of this reader that works needs the i386 architecture, which
    // not every machine can add: where it cannot, the test may skip even in CI.
    const bool canInstall = HasI386Architecture();
    // With CI=true and no i386 architecture this stays false, so the test skips; a missing strace
    // takes the other branch and fails.
    check.fatal = InCi() && canInstall;
    check.message += canInstall ? "; the i386 architecture is there, so it should be"
                                : "; optional where the i386 architecture cannot be added, "
                                  "as here (dpkg --add-architecture i386)";
  } else {
    check.fatal = InCi();
  }
  if (check.fatal) check.message += "; CI=true needs every test tool";
  return check;
}

}  // namespace veldc::testing
