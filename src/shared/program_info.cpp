/*
 * Answers the help and version switches and words the refusal of an unknown one. The text
 * functions only build strings; AnswerInfoRequest writes its text to standard output, RefuseSwitch
 * to standard error.
 */
#include "shared/program_info.h"

#include <cstdio>

#ifndef VELDC_VERSION
#error "VELDC_VERSION is set by the build from the project version"
#endif

namespace veldc::shared {

std::string_view SuiteVersion() {
  return VELDC_VERSION;
}

std::optional<std::string> InfoText(const std::vector<std::string>& args, const ProgramInfo& info) {
  // The first match in order wins, so "--version --help" gives the version. Other words are passed
  // over without complaint.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-?") {
      std::string text(info.name);
      text += " - ";
      text += info.summary;
      text += "\n\n";
      text += info.usage;
      return text;
    }
    if (arg == "--version")
      return std::string(info.name) + " (VELDCHIT) " + std::string(SuiteVersion()) + "\n";
  }
  return std::nullopt;
}

std::string UsageHint(const ProgramInfo& info) {
  return "Try '" + std::string(info.name) + " --help' for the usage.\n";
}

std::string UnknownSwitchText(const ProgramInfo& info, std::string_view word) {
  return std::string(info.name) + ": unknown switch " + std::string(word) + "\n" + UsageHint(info);
}

int RefuseSwitch(const ProgramInfo& info, std::string_view word) {
  const std::string text = UnknownSwitchText(info, word);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return 1;
}

bool AnswerInfoRequest(int argc, char** argv, const ProgramInfo& info) {
  std::vector<std::string> args;
  // Starts at 1, because argv[0] is by convention the program's own name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::optional<std::string> text = InfoText(args, info);
  // False tells the caller that nothing was printed.
  if (!text) return false;
  std::fwrite(text->data(), 1, text->size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace veldc::shared
