/*
 * Shows the slots of ACCESS.DAT as a list and lets the sysop edit or clear the chosen one.
 * RunOptionList keeps the store open while the list is up and turns each slot into a label. Enter
 * reads a slot, hands the record to RunLevelOptionEditor, writes it back and reads it again for
 * the label; Del clears the slot through the store. The session's setup record is not involved, so
 * leaving without saving does not undo these changes.
 */
#include "setup/option_list.h"

#include "setup/option_store.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {
namespace {

using console::IsChar;
using console::IsExtended;
namespace scan = console::scan;

constexpr int kLabelColumn = 37;

// Slots count from 1 and the list starts on row 5, so slot 10 stands on row 14.
int SlotRow(int slot) {
  return 4 + slot;
}

// Padded to 20 characters so that a shorter label covers a longer one and the bar has the same
// width on each row.
void DrawLabel(console::Screen& screen, const std::string& label, int slot, bool current) {
  ui::PutTextAt(screen, kLabelColumn, SlotRow(slot), console::kYellow,
                current ? console::kBlue : console::kBlack, Format("%-20s", label.c_str()));
}

// Blanks the rows before writing the labels, which also removes the highlight bar wherever it
// stood.
void DrawList(console::Screen& screen, const std::array<std::string, OptionStore::kSlots>& labels) {
  for (int row = 5; row <= 14; ++row) {
    screen.SetBackground(console::kBlack);
    screen.GotoXY(kLabelColumn, row);
    screen.Write(std::string(21, ' '));
  }
  for (int slot = 1; slot <= OptionStore::kSlots; ++slot)
    ui::PutTextAt(screen, kLabelColumn, SlotRow(slot), console::kYellow, console::kBlack,
                  labels[slot - 1]);
}

// Changes *option in place and leaves the file to the caller. The form's callbacks point into the
// record, so it must live until RunForm returns.
void RunLevelOptionEditor(console::Screen& screen, shared::AccessOption* option) {
  // The caller does not redraw its list after the editor and relies on the screen being put back
  // when this goes out of scope.
  ui::SavedRegion saved(screen, 1, 1, 80, 25);
  ui::DrawFrame(screen, ui::kDoubleFrame, 35, 4, 58, 15, ui::kDimmedFrameColours.fg,
                ui::kDimmedFrameColours.bg);
  ui::Form form;
  form.x1 = 10, form.y1 = 7, form.x2 = 65, form.y2 = 18;
  form.title = "Level Option Editor";
  form.labelColumn = 12;
  form.valueColumn = 24;
  form.help = ui::HelpStyle::kMenu;
  form.plainLabelWhileEditing = true;
  // Adds one numeric row. The callbacks copy the pointer, not a reference to this lambda's
  // parameter, which is gone by the time the form runs.
  auto number = [&](int row, const char* label, const char* help, int32_t* value) {
    ui::FormField f;
    f.label = label;
    f.row = row;
    f.help = help;
    f.format = [value] { return Format("%-5ld", static_cast<long>(*value)); };
    f.edit = [&screen, value] { ui::EditLong(screen, value, 5); };
    form.fields.push_back(std::move(f));
  };
  ui::FormField desc;
  desc.label = "Desc  ";
  desc.row = 8;
  desc.help = "Description of this access upgrade (i.e. level 35 with 60min/day for a year)";
  desc.format = [option] { return Format("%-40s", option->Description.c_str()); };
  desc.edit = [&screen, option] { ui::EditText(screen, &option->Description, 40); };
  form.fields.push_back(std::move(desc));
  number(9, "Sec   ", "Security level to raise to ( 0 = NetMail Credit Upgrade only)",
         &option->NewSecurity);
  // Four flag bytes, A to D, on rows 10 to 13: set 2 is letter C on row 12.
  for (int set = 0; set < 4; ++set) {
    const char letter = static_cast<char>('A' + set);
    uint8_t* flags = &option->FlagSettings[static_cast<size_t>(set)];
    const int row = 10 + set;
    ui::FormField f;
    f.label = std::string("Flag ") + letter;
    f.row = row;
    f.help = Format("Setting for user's flags %c1 - %c8", letter, letter);
    // The pointer and the row are captured by value because both are locals of one pass through
    // the loop.
    f.draw = [&screen, flags, row] { ui::ShowFlags(screen, 24, row, *flags); };
    f.edit = [&screen, flags] { ui::EditFlags(screen, flags); };
    form.fields.push_back(std::move(f));
  }
  number(14, "Cost  ", "Cost in dollars for this upgrade option", &option->Cost);
  number(15, "Credit", "NetMail credits awards to the user", &option->NetmailAward);
  number(16, "Month ", "Subcription expiration after how many months", &option->Months);
  number(17, "Group ", "User Group which the user will enjoy at this access level", &option->Group);
  ui::RunForm(screen, form);
}

}  // namespace

void RunOptionList(SetupSession& session) {
  console::Screen& screen = session.screen;
  const std::string path = session.DoorFilePath("ACCESS.DAT");
  ui::DrawWindow(screen, ui::kDoubleFrame, 35, 4, 58, 15, 1, ui::kWindowColours.fg,
                 ui::kWindowColours.bg, "Upgrade Options");
  OptionStore store;
  std::array<bool, OptionStore::kSlots> used{};
  int rc = store.Open(path, &used);
  if (rc != 0) {
    ShowFailure(screen, "ACCESS.DAT cannot be opened: " + OpenFailureReason(path, rc), path);
    return;
  }
  std::array<std::string, OptionStore::kSlots> labels;
  // Slots are numbered from 1 and the arrays from 0, hence the - 1 here and below.
  for (int slot = 1; slot <= OptionStore::kSlots; ++slot)
    labels[slot - 1] = Format(used[slot - 1] ? "USED %d" : "NOT USED %d", slot);
  DrawList(screen, labels);
  auto failed = [&](const char* what, int code) {
    ShowFailure(
        screen,
        Format("ACCESS.DAT could not be %s: %s", what, OpenFailureReason(path, code).c_str()),
        path);
  };

  int current = 1;
  for (;;) {
    DrawLabel(screen, labels[current - 1], current, true);
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEscape)) break;
    // At the first or last slot the arrow key matches no branch, and the bar stays where it is.
    if (IsExtended(key, scan::kUp) && current > 1) {
      DrawLabel(screen, labels[current - 1], current, false);
      --current;
    } else if (IsExtended(key, scan::kDown) && current < OptionStore::kSlots) {
      DrawLabel(screen, labels[current - 1], current, false);
      ++current;
    } else if (IsExtended(key, scan::kHome) || IsExtended(key, scan::kEnd)) {
      // The bar may jump several rows, so the whole list is redrawn without it before the new slot
      // is highlighted.
      DrawList(screen, labels);
      current = IsExtended(key, scan::kHome) ? 1 : OptionStore::kSlots;
    } else if (IsChar(key, console::kEnter)) {
      shared::AccessOption option;
      // After a failed read the record is empty; opening the editor on it would end with that
      // empty record written over the slot.
      if ((rc = store.Read(current, &option)) != 0) {
        failed("read", rc);
        continue;
      }
      RunLevelOptionEditor(screen, &option);
      // Written on leaving the form whether or not a value changed.
      if ((rc = store.Write(current, option)) != 0) failed("written", rc);
      // Read back so that the label follows what the file holds, even when the write failed.
      store.Read(current, &option);
      labels[current - 1] = Format(option.Used() ? "USED %d" : "NOT Used %d", current);
    } else if (IsExtended(key, scan::kDel)) {
      if ((rc = store.Clear(current)) != 0) {
        failed("written", rc);
        continue;
      }
      // No drawing needed here: the top of the loop draws the current label again.
      labels[current - 1] = Format("Not Used %d", current);
    }
  }
  store.Close();
}

}  // namespace veldc::setup
