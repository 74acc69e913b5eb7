#include "platform/command_text.h"

#include <cstdio>
#include <string_view>

namespace veldc::platform {
namespace {

std::string ShellWord(std::string_view word) {
  const std::string_view plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
  if (!word.empty() && word.find_first_not_of(plain) == std::string_view::npos)
    return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// What cmd.exe reads as its own outside double quotes.
constexpr std::string_view kCmdSpecial = "\"&|<>^()";

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Why cmd would change the word whatever the quoting; empty when it would not. A line
// break ends the command, a tab completes a name as it is pasted, "%" and "!" expand
// variables inside quotes too (and "!" only where delayed expansion is on, so no one
// form suits every console).
std::string CmdChanges(std::string_view word) {
  for (char c : word) {
    if (IsControl(c)) return "a control character";
    if (c == '%') return "the \"%\"";
    if (c == '!') return "the \"!\"";
  }
  return {};
}

// The word as the C runtime splits it back: in quotes when it needs them, a quote as \"
// and the backslashes before a quote (or the closing one) doubled.
// The program's name always is: unquoted, cmd would end it at a '/'.
std::string RuntimeWord(std::string_view word, bool program) {
  const std::string_view plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_+:./\\-";
  if (!program && !word.empty() && word.find_first_not_of(plain) == std::string_view::npos)
    return std::string(word);
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// cmd opens and closes its own quoting at every '"'. A word without one inside is in
// cmd's quotes from end to end, where nothing is cmd's own; a word with one is kept
// out of them altogether, each quote and special character escaped with '^'.
std::string CmdWord(std::string_view original, const std::string& written) {
  if (original.find('"') == std::string_view::npos) return written;
  std::string escaped;
  for (char c : written) {
    if (kCmdSpecial.find(c) != std::string_view::npos) escaped += '^';
    escaped += c;
  }
  return escaped;
}

// A word for the by-hand listing: in brackets, control characters as <hex>.
std::string Listed(std::string_view word) {
  std::string out = "[";
  for (char c : word) {
    if (IsControl(c)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "]";
}

bool IsVariableName(std::string_view name) {
  const std::string_view allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  return !name.empty() && name.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

std::string PosixCommandLine(const CommandEnvironment& environment,
                             const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& [name, value] : environment)
    if (value) line += name + "=" + ShellWord(*value) + " ";
  for (size_t i = 0; i < argv.size(); ++i) line += (i ? " " : "") + ShellWord(argv[i]);
  return line;
}

std::string CmdCommandLine(const CommandEnvironment& environment,
                           const std::vector<std::string>& argv) {
  std::string why;
  for (const auto& [name, value] : environment) {
    if (why.empty() && !IsVariableName(name)) why = "the variable name " + Listed(name);
    if (why.empty()) why = CmdChanges(value.value_or(""));
  }
  for (const std::string& word : argv)
    if (why.empty()) why = CmdChanges(word);
  if (argv.empty()) why = "no program";

  if (!why.empty()) {
    // "rem" keeps the line inert should it be pasted as it stands.
    std::string line = "rem Type this by hand, cmd.exe would change " + why + ":";
    for (const auto& [name, value] : environment)
      line += " set " + Listed(name + "=" + value.value_or(""));
    line += environment.empty() ? " run" : ", run";
    for (const std::string& word : argv) line += " " + Listed(word);
    return line;
  }
  std::string line;
  for (const auto& [name, value] : environment) {
    // set keeps what lies between its first and its last quote. Given nothing it
    // removes the variable: Windows has no empty ones, its programs read none.
    const std::string assignment = name + "=" + value.value_or("");
    line += "set " + CmdWord(assignment, "\"" + assignment + "\"") + " && ";
  }
  for (size_t i = 0; i < argv.size(); ++i)
    line += (i ? " " : "") + CmdWord(argv[i], RuntimeWord(argv[i], i == 0));
  return line;
}

std::string RuntimeCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) line += (i ? " " : "") + RuntimeWord(argv[i], i == 0);
  return line;
}

}  // namespace veldc::platform
