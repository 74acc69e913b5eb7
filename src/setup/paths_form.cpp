/*
 * Shows the system's paths in a form, marks those that lead nowhere and tidies each one after it
 * is edited. A table describes the rows and one loop turns it into form fields, so a new path
 * needs only a new entry and room in the box. Edits go directly into the session's record; this
 * form does not write it to disk.
 */
#include "setup/config_forms.h"
#include "setup/setup_paths.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {
namespace {

constexpr int kValueColumn = 17;
// Two columns clear of the value, whose 40 characters from column 17 end at 56.
constexpr int kMarkColumn = 59;

struct PathField {
  const char* label;
  const char* help;
  // A pointer to member, so the table can name a field of the record without holding the record
  // itself.
  std::string shared::SetupRecord::*field;
  bool directory;  // gets the trailing separator
};

}  // namespace

void RunPathsForm(SetupSession& session) {
  console::Screen& screen = session.screen;
  // Kept in a named string because the table stores only its c_str(), which must stay valid until
  // the fields are built.
  const std::string logHelp =
      "[Path]Filename to record run time info. (% <-> node # \xB3i.e. VELDF%.LOG)";
  // A *.MSG directory is named in the Hudson path; its row says so when it is chosen.
  const bool fido = MessageBaseIsFidoDirectory(session.record.MessageBaseType);
  // Eight entries fill rows 10 to 17, just inside the box that ends on row 18.
  const PathField paths[] = {
      {fido ? "*.MSG Dir" : "Hudson   ",
       fido ? "Directory of the Fido *.MSG files (1.MSG, 2.MSG, ...)"
            : "Path to Hudson/EzyCom type message base files",
       &shared::SetupRecord::HudsonPath, true},
      {"JAM      ", "Full Path and Name (w/o Extension) of JAM/Squish message base file",
       &shared::SetupRecord::JamBasePath, false},
      {"Door     ", "Door Directory, (Where VELDFreq and its files are located",
       &shared::SetupRecord::DoorDir, true},
      {"Swapping ", "Directory where swapping files should be placed (defualt: Current)",
       &shared::SetupRecord::SwapDir, true},
      {"LogFile  ", logHelp.c_str(), &shared::SetupRecord::LogFileName, false},
      {"Active 10", "Path and file name where ACTIVE10.DAT", &shared::SetupRecord::Active10Path,
       false},
      {"Active 25", "Path and file name of ACTIVE25.DAT", &shared::SetupRecord::Active25Path,
       false},
      {"Refund   ", "Path and File name where Refund requesting file should be placed",
       &shared::SetupRecord::RefundFilePath, false},
  };
  ui::Form form;
  form.x1 = 5, form.y1 = 9, form.x2 = 76, form.y2 = 18;
  form.title = "System Paths";
  form.labelColumn = 7;
  form.valueColumn = kValueColumn;
  form.help = ui::HelpStyle::kCentred;
  int row = 10;
  for (const PathField& p : paths) {
    std::string& value = session.record.*p.field;
    const bool directory = p.directory;
    // This field's own copy of the row: the callback runs after the loop has moved row on.
    const int at = row;
    ui::FormField f;
    f.label = p.label;
    f.row = row++;
    f.help = p.help;
    // Checks the path on each drawing, so the mark follows an edit as soon as the row is drawn
    // again.
    f.draw = [&screen, &value, directory, at] {
      ui::PutTextAt(screen, kValueColumn, at, ui::kValueColours.fg, ui::kValueColours.bg,
                    Format("%-40s", value.c_str()));
      // The platform finds names in any case; a path that leads nowhere is marked.
      const bool found = PathResolves(value, directory);
      // The blanks are as long as "not found", nine characters, and so erase an earlier mark.
      ui::PutTextAt(screen, kMarkColumn, at, console::kLightRed, console::kBlack,
                    found ? "         " : "not found");
    };
    f.edit = [&screen, &value, directory] {
      ui::EditText(screen, &value, 40);
      // Applied after the editor returns, so the stored value, not just the shown one, follows the
      // rules; directory tells whether a trailing separator belongs to it.
      ApplyPathRules(value, directory);
    };
    form.fields.push_back(std::move(f));
  }
  ui::RunForm(screen, form);
}

}  // namespace veldc::setup
