#pragma once

#include <optional>
#include <string>

#include "door/door_context.h"
#include "door/door_io.h"

// Programs a sysop names to hand the door's messages and upgrades to a BBS that keeps
// them in its own way: VELDC_POSTER posts in place of vdcimprt, VELDC_ON_UPGRADE is
// told of each purchase. Each is one program, started with an argument vector and
// never through a shell, so nothing a caller typed can become a command.

namespace veldc::door {

// The program VELDC_POSTER names; nothing when it is unset or empty.
std::optional<std::string> ChosenPoster();

// The program VELDC_ON_UPGRADE names; nothing when it is unset or empty.
std::optional<std::string> ChosenUpgradeProgram();

// What these programs find in their environment: VELDC_USER_NUMBER (the caller's
// record number in the BBS, empty when the drop file has none), VELDC_USER_NAME,
// VELDC_NODE, VELDC_DROP_FILE, and VELDC_TO_SYSOP=1 for a message to the sysop
// (removed for any other run).
ProgramOptions ProgramEnvironment(const DoorContext& ctx, bool toSysop);

}  // namespace veldc::door
