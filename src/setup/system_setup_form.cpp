/*
 * Puts the message base, system type, option bits, limits and refund values of the setup record on
 * one form. The fields work through closures over the session's record: one turns the present
 * value into text, another changes it by stepping to the next choice, flipping a bit or opening an
 * editor. Changes land in the record in memory at once, and this code writes no file. The numeric
 * fields also draw a mark while their value is out of range, so a bad number is shown and not
 * refused.
 */
#include "setup/config_forms.h"
#include "setup/setup_check.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

// The types form a ring compared as whole values, not as bits: five steps from Hudson lead back to
// Hudson, and an unknown value joins the ring there after one step.
uint16_t NextMessageBaseType(uint16_t type) {
  switch (type) {
    case shared::kBaseHudson:
      return shared::kBaseJam;
    case shared::kBaseJam:
      return shared::kBaseSquish;
    case shared::kBaseSquish:
      return shared::kBaseEzycom;
    case shared::kBaseEzycom:
      return shared::kBaseFido;
    default:  // the *.MSG directory, or a type no program knows
      return shared::kBaseHudson;
  }
}

// Tests bits in a fixed order, so with several set RemoteAccess decides first. The result is the
// next constant alone, without the other bits of the old value. With none of the three set the
// value comes back unchanged.
uint16_t NextSystemType(uint16_t type) {
  if (type & shared::kSystemRemoteAccess) return shared::kSystemProBoard;
  if (type & shared::kSystemProBoard) return shared::kSystemOthers;
  if (type & shared::kSystemOthers) return shared::kSystemRemoteAccess;
  return type;
}

bool MessageBaseIsFidoDirectory(uint16_t type) {
  return type == shared::kBaseFido;
}

// The shorter names are padded to the twelve characters of RemoteAccess, so a step from it leaves
// no letters of the longer name on the screen.
const char* SystemTypeName(uint16_t type) {
  if (type & shared::kSystemRemoteAccess) return "RemoteAccess";
  if (type & shared::kSystemProBoard) return "ProBoard    ";
  return "Others      ";
}

void RunSystemSetupForm(SetupSession& session) {
  console::Screen& screen = session.screen;
  shared::SetupRecord& r = session.record;
  ui::Form form;
  form.x1 = 15, form.y1 = 7, form.x2 = 67, form.y2 = 19;
  form.title = "System Setup";
  form.labelColumn = 17;
  form.valueColumn = 34;
  form.help = ui::HelpStyle::kMenu;
  auto add = [&](int row, const char* label, const char* help, std::function<std::string()> show,
                 std::function<void()> edit) {
    ui::FormField f;
    f.label = label;
    f.row = row;
    f.help = help;
    f.format = std::move(show);
    f.edit = std::move(edit);
    form.fields.push_back(std::move(f));
  };
  // A number outside its range gets a mark after it, cleared once it is put right.
  auto addNumber = [&](int row, const char* label, const char* help, std::function<long()> value,
                       std::function<NumberRange()> range, int width, std::function<void()> edit) {
    // The format stays empty, because the draw function set next paints both the number and its
    // mark.
    add(row, label, help, {}, std::move(edit));
    // `value` and `range` are copied, since these parameters are gone by the time the form draws.
    // `range` is a function and is asked again at each draw.
    form.fields.back().draw = [&screen, &form, row, value, range, width] {
      const long v = value();
      const NumberRange allowed = range();
      ui::PutTextAt(screen, form.valueColumn, row, ui::kValueColours.fg, ui::kValueColours.bg,
                    Format("%-*ld", width, v));
      // The mark starts at column 34 + 12 = 46 and is padded to 20, so it ends at column 65,
      // inside the frame's right edge at 67. Padding the empty mark too is what wipes an old one.
      const std::string mark =
          allowed.Holds(v) ? "" : Format("out of range %ld-%ld", allowed.low, allowed.high);
      ui::PutTextAt(screen, form.valueColumn + 12, row, console::kLightRed, console::kBlack,
                    Format("%-20s", mark.c_str()));
    };
  };
  // The option bits hold the negative answer: a set bit shows N.
  auto bitAnswer = [&r](uint16_t bit) {
    return [&r, bit] { return std::string((r.OptionBits & bit) != 0 ? "N" : "Y"); };
  };
  auto flipBit = [&r](uint16_t bit) {
    return [&r, bit] { r.OptionBits = static_cast<uint16_t>(r.OptionBits ^ bit); };
  };

  add(
      8, "Message Type   ", "Type of Message base to use (Hudson/JAM/Squish/EzyCom/Fido *.MSG)",
      [&r] { return MessageBaseTypeText(r.MessageBaseType); },
      [&r] { r.MessageBaseType = NextMessageBaseType(r.MessageBaseType); });
  add(
      9, "System Type    ", "Type of BBS system Running (RA/ProBoard/Others)",
      [&r] { return std::string(SystemTypeName(r.SystemType)); },
      [&r] { r.SystemType = NextSystemType(r.SystemType); });
  // The allowed range depends on the message type, so a step in the first field can bring the mark
  // up or take it away with the number itself untouched.
  addNumber(
      10, "Message Area # ", "Message Area/Conference number (HUDSON/EzyCom)",
      [&r] { return long{r.MessageAreaNumber}; }, [&r] { return AreaRange(r.MessageBaseType); }, 4,
      [&] { ui::EditInt(screen, &r.MessageAreaNumber, 4); });
  add(11, "Allow Logoff   ", "Allow User to logoff from the door? ([Y]es/[N]o)",
      bitAnswer(shared::kOptionNoLogoff), flipBit(shared::kOptionNoLogoff));
  add(12, "Allow Paging   ", "Allow User to page SYSOP while in the door ([Y]es/[N]o)",
      bitAnswer(shared::kOptionNoPaging), flipBit(shared::kOptionNoPaging));
  add(13, "Use Fossil     ", "Should VELDChit use Fossil Driver? ([Y]es/[N]o)",
      bitAnswer(shared::kOptionNoFossil), flipBit(shared::kOptionNoFossil));
  add(
      14, "Locked BPS     ", "What BPS is the Modem's port locked at? (Blank = Not Locked)",
      [&r] { return Format("%-7s", r.LockedBps.c_str()); },
      [&] { ui::EditDigits(screen, &r.LockedBps, 6); });
  addNumber(
      15, "Time In Door   ",
      "What is the Maximum Time in minute the user allowed in the door (0=Not Limit)",
      [&r] { return long{r.MaximumDoorTime}; }, [] { return kMinutesRange; }, 4,
      [&] { ui::EditInt(screen, &r.MaximumDoorTime, 4); });
  addNumber(
      16, "Inactivity Time", "What is the Inactivity timeout in seconds",
      [&r] { return long{r.InactivityTimeout}; }, [] { return kSecondsRange; }, 4,
      [&] { ui::EditInt(screen, &r.InactivityTimeout, 4); });
  // Unlike the option bits, this value is stored positively: nonzero shows Y. A step turns a
  // nonzero value into 0, and 0 into 1.
  add(
      17, "Allow Refund   ", "Allow the user to request remaind balance in his/her account refund",
      [&r] { return std::string(r.AllowRefund != 0 ? "Y" : "N"); },
      [&r] { r.AllowRefund = r.AllowRefund == 0 ? 1 : 0; });
  addNumber(
      18, "Sur-Charge     ", "Surcharge to process user's refund request in dollars",
      [&r] { return long{r.RefundSurcharge}; }, [] { return kSurchargeRange; }, 5,
      [&] { ui::EditLong(screen, &r.RefundSurcharge, 5); });
  // The closures refer to the local `form` and `screen` and to the record, so the form has to run
  // before this function returns.
  ui::RunForm(screen, form);
}

}  // namespace veldc::setup
