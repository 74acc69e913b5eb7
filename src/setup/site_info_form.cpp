/*
 * Builds a four-line form over text fields of the session's record and runs it. A local table
 * pairs each row with its label, help and target string, and a loop turns the entries into form
 * fields whose callbacks work on the record directly, so an edit needs no separate step to reach
 * it.
 */
#include "setup/config_forms.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

void RunSiteInfoForm(SetupSession& session) {
  struct Site {
    int row;
    const char* label;
    const char* help;
    std::string* value;
    int width;
  } sites[] = {
      {11, "System Name", "BBS Name (Name of Your Site)", &session.record.SystemName, 40},
      {12, "Sysop Name ", "System Operator's Name (First MI Last)", &session.record.SysopName, 40},
      {13, "Phone #    ", "Telephone Number of Your BBS", &session.record.PhoneNumber, 25},
      {14, "Net Address", "Network Address of Your BBS, (i.e. FidoNet x:xxxx/xxxx.x)",
       &session.record.NetAddress, 19},
  };
  console::Screen& screen = session.screen;
  ui::Form form;
  form.x1 = 12, form.y1 = 9, form.x2 = 68, form.y2 = 16;
  form.title = "System Infos";
  form.labelColumn = 14;
  form.valueColumn = 27;
  form.help = ui::HelpStyle::kMenu;
  for (const Site& s : sites) {
    // The callbacks outlive this loop pass, so they hold their own copies of the pointer and
    // width.
    std::string* value = s.value;
    const int width = s.width;
    ui::FormField f;
    f.label = s.label;
    f.row = s.row;
    f.help = s.help;
    // Padding to the full width covers the rest of a longer old value. 40 columns from column 27
    // end at 66, inside the frame at 68.
    f.format = [value, width] { return Format("%-*s", width, value->c_str()); };
    f.edit = [&screen, value, width] { ui::EditText(screen, value, width); };
    form.fields.push_back(std::move(f));
  }
  ui::RunForm(screen, form);
}

}  // namespace veldc::setup
