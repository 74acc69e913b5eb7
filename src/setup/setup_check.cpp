/*
 * Judges a setup record and words each finding as a line for the sysop. The small type helpers
 * decide what a message base type is called, whether it has areas and which numbers they take;
 * CheckSetup combines them with path lookups on the disk. It only reads the record, and gathers
 * all findings instead of stopping at the first. A type added to the shared list needs its case in
 * each of these helpers as well.
 */
#include "setup/setup_check.h"

#include "platform/path.h"
#include "setup/setup_paths.h"
#include "setup/text_format.h"

namespace veldc::setup {
namespace {

using shared::SetupRecord;

// A path as a problem line shows it: the line stays within its 70 columns.
std::string Shown(const std::string& path) {
  // Up to 40 characters pass unchanged; 41 or more become the first 37 and three dots, 40 again.
  return path.size() <= 40 ? path : path.substr(0, 37) + "...";
}

// The default serves type 0 and Hudson; CheckSetup calls this for known types only, so an unknown
// one is never named Hudson.
const char* BaseWord(uint16_t type) {
  switch (type) {
    case shared::kBaseJam:
      return "JAM base";
    case shared::kBaseSquish:
      return "Squish base";
    case shared::kBaseEzycom:
      return "EzyCom directory";
    case shared::kBaseFido:
      return "*.MSG directory";
    default:
      return "Hudson directory";
  }
}

}  // namespace

bool MessageBaseTypeKnown(uint16_t type) {
  return shared::IsKnownMessageBaseType(type);
}

std::string MessageBaseTypeText(uint16_t type) {
  switch (type) {
    case 0:  // no bit: read as Hudson, as the door does
    case shared::kBaseHudson:
      return "Hudson Message Base ";
    case shared::kBaseJam:
      return "JAM Message Base    ";
    case shared::kBaseSquish:
      return "Squish (*.MSG) base";
    case shared::kBaseEzycom:
      return "EzyCom Message base";
    case shared::kBaseFido:
      return "Fido *.MSG directory";
    default:
      return Format("unknown (%u)", static_cast<unsigned>(type));
  }
}

bool TypeUsesArea(uint16_t type) {
  return type == 0 || type == shared::kBaseHudson || type == shared::kBaseEzycom;
}

// An unknown type gets the widest range, so a damaged type does not also draw a complaint about an
// area that may be fine.
NumberRange AreaRange(uint16_t type) {
  if (type == shared::kBaseEzycom) return {1, 999};
  if (type == 0 || type == shared::kBaseHudson) return {1, 200};
  return {0, 9999};
}

// Nothing is sorted: the lines to correct come first because every correct() call runs before the
// first willNotWork(). A new check has to go in its own half.
std::vector<SetupProblem> CheckSetup(const SetupRecord& r) {
  std::vector<SetupProblem> out;
  auto correct = [&out](std::string text) { out.push_back({true, std::move(text)}); };
  const uint16_t type = r.MessageBaseType;
  const bool known = MessageBaseTypeKnown(type);
  if (!known)
    correct(Format("Message Type is unknown (%u): choose one in Options / System",
                   static_cast<unsigned>(type)));
  // For Hudson, area 201 must be corrected, while 0 passes here and is reported further down as
  // something that will not work.
  const NumberRange area = AreaRange(type);
  // 0 is a new setup's area, not yet chosen: the sysop is told below.
  if (!area.Holds(r.MessageAreaNumber) && !(TypeUsesArea(type) && r.MessageAreaNumber == 0))
    correct(Format("Message Area # %d is out of range %ld-%ld", r.MessageAreaNumber, area.low,
                   area.high));
  // Both limits are allowed: 9999 minutes pass, 10000 gives "Time In Door 10000 is out of range
  // 0-9999".
  auto range = [&](const char* label, long value, const NumberRange& allowed) {
    if (!allowed.Holds(value))
      correct(Format("%s %ld is out of range %ld-%ld", label, value, allowed.low, allowed.high));
  };
  range("Time In Door", r.MaximumDoorTime, kMinutesRange);
  range("Inactivity Time", r.InactivityTimeout, kSecondsRange);
  range("Sur-Charge", static_cast<long>(r.RefundSurcharge), kSurchargeRange);

  auto willNotWork = [&out](std::string text) { out.push_back({false, std::move(text)}); };
  if (known && TypeUsesArea(type) && r.MessageAreaNumber == 0)
    willNotWork(
        Format("Message Area # 0: the poster needs %ld-%ld for this base", area.low, area.high));
  // The type decides which path field counts, so with an unknown type neither is looked at.
  if (known) {
    // JamBasePath holds a base name without extension, for Squish too: MAIL is looked up as
    // MAIL.JHR or MAIL.SQD. The other types name a directory.
    const bool inJamPath = type == shared::kBaseJam || type == shared::kBaseSquish;
    const std::string& base = inJamPath ? r.JamBasePath : r.HudsonPath;
    // The poster makes a Hudson, EzyCom or *.MSG base in a directory that exists; a JAM
    // or Squish base it never makes.
    const char* made = type == shared::kBaseJam ? ".JHR" : ".SQD";
    // Empty is tested first, or a bare ".JHR" would be looked up and reported as not found.
    if (base.empty())
      willNotWork(Format("No %s is set (System / Paths)", BaseWord(type)));
    else if (!inJamPath ? !PathResolves(base, true) : !platform::ResolvePath(base + made).exists)
      willNotWork(Format("%s not found: %s", BaseWord(type), Shown(base).c_str()));
  }
  // With refunds off, a missing or wrong refund path goes unreported.
  if (r.AllowRefund != 0) {
    if (r.RefundFilePath.empty())
      willNotWork("Refunds are on but no Refund file is set (System / Paths)");
    else if (!PathResolves(r.RefundFilePath, false))
      willNotWork("Refund file's directory not found: " + Shown(r.RefundFilePath));
  }
  // An empty door directory is accepted silently, unlike an empty base path.
  if (!r.DoorDir.empty() && !PathResolves(r.DoorDir, true))
    willNotWork("Door directory not found: " + Shown(r.DoorDir));
  return out;
}

}  // namespace veldc::setup
