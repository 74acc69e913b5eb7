/*
 * Tells the program chosen for upgrades about a purchase and waits for it to end. The caller's
 * data becomes a list of separate arguments, and the way the run ended becomes one log line. A run
 * that fails also marks the purchase for applying by hand, with a command logged from the same
 * arguments and environment.
 */
#include "door/upgrade_hook.h"

#include "door/bbs_programs.h"
#include "door/text_format.h"
#include "platform/process.h"

namespace veldc::door {
namespace {

std::string FlagSet(uint8_t flags) {
  // The lowest bit comes first, so 0x81 gives "X------X".
  std::string text;
  for (int bit = 0; bit < 8; ++bit) text += (flags >> bit) & 1 ? 'X' : '-';
  return text;
}

}  // namespace

std::vector<std::string> UpgradeArguments(const kit::KitControl& c, uint16_t oldLevel, int n,
                                          const shared::AccessOption& option) {
  // The old level is passed in separately because the control data already holds the new one. The
  // program reads these by position, so their order must stay.
  return {c.UserNumber,
          c.CallerName,
          std::to_string(oldLevel),
          std::to_string(c.SecurityLevel),
          c.SubscriptionDate,
          FlagSet(c.CallerFlags[0]),
          FlagSet(c.CallerFlags[1]),
          FlagSet(c.CallerFlags[2]),
          FlagSet(c.CallerFlags[3]),
          std::to_string(c.NetmailCredit),
          std::to_string(c.CallerGroup),
          std::to_string(n),
          option.Description};
}

void RunUpgradeProgram(DoorContext& ctx, uint16_t oldLevel, int n,
                       const shared::AccessOption& option) {
  const std::optional<std::string> program = ChosenUpgradeProgram();
  if (!program) return;
  std::vector<std::string> argv = {*program};
  for (std::string& a : UpgradeArguments(ctx.control, oldLevel, n, option))
    argv.push_back(std::move(a));
  ProgramOptions options = ProgramEnvironment(ctx, false);
  options.timeLimitMs = kUpgradeProgramLimitMs;
  const ProgramRun run = ctx.io.RunProgram(argv, options);

  std::string outcome;
  // The time limit is tested before the signal, so a run ended at the limit is logged as such even
  // if it also reports a signal.
  if (!run.started)
    outcome = "could not be started";
  else if (run.timedOut)
    outcome = Format("still ran after %d seconds and was ended", kUpgradeProgramLimitMs / 1000);
  else if (run.signal != 0)
    outcome = Format("was ended by signal %d", run.signal);
  else
    outcome = Format("ended with exit status %d", run.exitStatus);
  // Only exit status 0 from a run that ended by itself counts as applied.
  const bool applied = run.started && !run.timedOut && run.signal == 0 && run.exitStatus == 0;
  ctx.io.Log(Format("Upgrade program %s for option %d %s", program->c_str(), n, outcome.c_str()));
  if (applied) return;
  ctx.io.ApplyByHand("the upgrade program failed");
  ctx.io.Log("Apply it with: " + platform::PastableCommandLine(options.environment, argv));
}

}  // namespace veldc::door
