/*
 * Reads the sysop's program names from the environment at each call, and builds from the control
 * record the variables those programs receive.
 */
#include "door/bbs_programs.h"

#include "platform/environment.h"

namespace veldc::door {
namespace {

std::optional<std::string> Named(const char* variable) {
  std::optional<std::string> value = platform::GetEnv(variable);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> ChosenPoster() {
  return Named("VELDC_POSTER");
}

std::optional<std::string> ChosenUpgradeProgram() {
  return Named("VELDC_ON_UPGRADE");
}

ProgramOptions ProgramEnvironment(const DoorContext& ctx, bool toSysop) {
  const kit::KitControl& c = ctx.control;
  ProgramOptions options;
  // A pair without a value removes the variable, so a VELDC_TO_SYSOP the door itself inherited
  // cannot mark another run. timeLimitMs stays 0 here, meaning no limit.
  options.environment = {
      {"VELDC_USER_NUMBER", c.UserNumber},
      {"VELDC_USER_NAME", c.CallerName},
      {"VELDC_NODE", std::to_string(c.NodeNumber)},
      {"VELDC_DROP_FILE", c.DropFile},
      {"VELDC_TO_SYSOP", toSysop ? std::optional<std::string>("1") : std::nullopt},
  };
  return options;
}

}  // namespace veldc::door
