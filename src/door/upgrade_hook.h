#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/door_context.h"
#include "shared/access_option.h"

// The sysop's upgrade program (VELDC_ON_UPGRADE), told of each purchase so that it can
// bring the upgrade into a BBS that never reads the drop file back.

namespace veldc::door {

// How long the caller waits at most for the upgrade program.
constexpr int kUpgradeProgramLimitMs = 30000;

// Its arguments for option n just bought: the caller's record number in the BBS, name,
// level before and after, expiry ("MM-DD-YY" or empty), flag sets A to D (eight "X" or
// "-" each, flag 1 first), netmail credit, group, the option's number and description.
// `control` holds the caller's data after the purchase.
std::vector<std::string> UpgradeArguments(const kit::KitControl& control, uint16_t oldLevel, int n,
                                          const shared::AccessOption& option);

// Runs the upgrade program, when one is set, right after option n was bought and
// stored, and logs how it ended. One that fails, or is still running after the limit
// and is ended, leaves the purchase to be applied by hand: the record of the changes
// at the end of the call says so, and the log holds the command that applies it.
void RunUpgradeProgram(DoorContext& ctx, uint16_t oldLevel, int n,
                       const shared::AccessOption& option);

}  // namespace veldc::door
