#include "setup/config_forms.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

uint16_t NextMessageBaseType(uint16_t type) {
  if (type & shared::kBaseHudson) return shared::kBaseJam;
  if (type & shared::kBaseJam) return shared::kBaseSquish;
  if (type & shared::kBaseSquish) return shared::kBaseEzycom;
  if (type & shared::kBaseEzycom) return shared::kBaseFido;
  return shared::kBaseHudson;
}

uint16_t NextSystemType(uint16_t type) {
  if (type & shared::kSystemRemoteAccess) return shared::kSystemProBoard;
  if (type & shared::kSystemProBoard) return shared::kSystemOthers;
  if (type & shared::kSystemOthers) return shared::kSystemRemoteAccess;
  return type;
}

const char* MessageBaseTypeName(uint16_t type) {
  if (type & shared::kBaseHudson) return "Hudson Message Base ";
  if (type & shared::kBaseJam) return "JAM Message Base    ";
  if (type & shared::kBaseSquish) return "Squish (*.MSG) base";
  if (type & shared::kBaseEzycom) return "EzyCom Message base";
  if (type & shared::kBaseFido) return "Fido *.MSG directory";
  return "";
}

bool MessageBaseIsFidoDirectory(uint16_t type) {
  constexpr uint16_t kOthers =
      shared::kBaseHudson | shared::kBaseJam | shared::kBaseSquish | shared::kBaseEzycom;
  return (type & kOthers) == 0 && (type & shared::kBaseFido) != 0;
}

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
  // The option bits hold the negative answer: a set bit shows N.
  auto bitAnswer = [&r](uint16_t bit) {
    return [&r, bit] { return std::string((r.OptionBits & bit) != 0 ? "N" : "Y"); };
  };
  auto flipBit = [&r](uint16_t bit) {
    return [&r, bit] { r.OptionBits = static_cast<uint16_t>(r.OptionBits ^ bit); };
  };

  add(
      8, "Message Type   ", "Type of Message base to use (Hudson/JAM/Squish/EzyCom/Fido *.MSG)",
      [&r] { return std::string(MessageBaseTypeName(r.MessageBaseType)); },
      [&r] { r.MessageBaseType = NextMessageBaseType(r.MessageBaseType); });
  add(
      9, "System Type    ", "Type of BBS system Running (RA/ProBoard/Others)",
      [&r] { return std::string(SystemTypeName(r.SystemType)); },
      [&r] { r.SystemType = NextSystemType(r.SystemType); });
  add(
      10, "Message Area # ", "Message Area/Conference number (HUDSON/EzyCom)",
      [&r] { return Format("%-4d", r.MessageAreaNumber); },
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
  add(
      15, "Time In Door   ",
      "What is the Maximum Time in minute the user allowed in the door (0=Not Limit)",
      [&r] { return Format("%-4d", r.MaximumDoorTime); },
      [&] { ui::EditInt(screen, &r.MaximumDoorTime, 4); });
  add(
      16, "Inactivity Time", "What is the Inactivity timeout in seconds",
      [&r] { return Format("%-4d", r.InactivityTimeout); },
      [&] { ui::EditInt(screen, &r.InactivityTimeout, 4); });
  add(
      17, "Allow Refund   ", "Allow the user to request remaind balance in his/her account refund",
      [&r] { return std::string(r.AllowRefund != 0 ? "Y" : "N"); },
      [&r] { r.AllowRefund = r.AllowRefund == 0 ? 1 : 0; });
  add(
      18, "Sur-Charge     ", "Surcharge to process user's refund request in dollars",
      [&r] { return Format("%-5ld", static_cast<long>(r.RefundSurcharge)); },
      [&] {
        // A negative surcharge would make the cheque larger than the balance.
        ui::EditLong(screen, &r.RefundSurcharge, 5);
        if (r.RefundSurcharge < 0) r.RefundSurcharge = 0;
      });
  ui::RunForm(screen, form);
}

}  // namespace veldc::setup
