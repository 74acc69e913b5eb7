/*
 * Asks the terminfo entry loaded by curses for key sequences and control strings. AddTerminfoKeys
 * walks a fixed table and hands the decoder what the terminal has, while the other functions
 * return strings for the backend to send. A capability the terminal lacks becomes an empty string,
 * so callers need no other check.
 */
#include "platform/console/terminal/terminfo_keys.h"

#include <curses.h>
#include <term.h>

namespace veldc::console {
namespace {

// A string capability, empty when the terminal has none.
std::string Capability(const char* name) {
  // tigetstr answers null for a missing capability and -1 for a name that is no string capability.
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

struct NamedKey {
  const char* capability;
  uint8_t scanCode;
};

// In the modified names the digit follows xterm: 5 is Ctrl, 3 is Alt. Both lead to the Ctrl scan
// codes.
constexpr NamedKey kKeys[] = {
    {"kf1", scan::kF1},          {"kf2", scan::kF1 + 1},      {"kf3", scan::kF1 + 2},
    {"kf4", scan::kF1 + 3},      {"kf5", scan::kF1 + 4},      {"kf6", scan::kF1 + 5},
    {"kf7", scan::kF1 + 6},      {"kf8", scan::kF1 + 7},      {"kf9", scan::kF1 + 8},
    {"kf10", scan::kF10},        {"khome", scan::kHome},      {"kend", scan::kEnd},
    {"kcuu1", scan::kUp},        {"kcud1", scan::kDown},      {"kcub1", scan::kLeft},
    {"kcuf1", scan::kRight},     {"kich1", scan::kIns},       {"kdch1", scan::kDel},
    {"kpp", scan::kPageUp},      {"knp", scan::kPageDown},    {"kLFT5", scan::kCtrlLeft},
    {"kRIT5", scan::kCtrlRight}, {"kHOM5", scan::kCtrlHome},  {"kEND5", scan::kCtrlEnd},
    {"kLFT3", scan::kCtrlLeft},  {"kRIT3", scan::kCtrlRight}, {"kHOM3", scan::kCtrlHome},
    {"kEND3", scan::kCtrlEnd},   {"kc1", scan::kEnd},         {"ka1", scan::kHome},
};

}  // namespace

void AddTerminfoKeys(KeyDecoder* decoder) {
  for (const NamedKey& key : kKeys) {
    const std::string bytes = Capability(key.capability);
    if (!bytes.empty()) decoder->AddSequence(bytes, ExtendedKey(key.scanCode));
  }
}

std::string UnderlineCursorString() {
  const std::string ss = Capability("Ss");
  if (ss.empty()) return {};
  // Ss takes the shape as a parameter, and 3 selects the blinking underline.
  const char* value = tiparm(ss.c_str(), 3);
  return value == nullptr ? std::string() : std::string(value);
}

std::string DefaultCursorString() {
  return Capability("Se");
}

std::string ScreenResetString() {
  return Capability("rmkx") + Capability("sgr0") + Capability("cnorm") + Capability("Se") +
         Capability("rmcup");
}

}  // namespace veldc::console
