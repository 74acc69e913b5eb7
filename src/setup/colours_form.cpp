/*
 * Builds a two-row form, one row for each speaker in a chat, and runs it on the colour fields of
 * the session's record. The rows hold pointers into that record, so drawing shows its current
 * values and the picker gets the fields themselves.
 */
#include "setup/config_forms.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

void RunColoursForm(SetupSession& session) {
  console::Screen& screen = session.screen;
  shared::SetupRecord& r = session.record;
  struct Chat {
    int row;
    const char* label;
    const char* help;
    int16_t* fore;
    int16_t* back;
  } chats[] = {
      {8, "Chat User  ", "Color to use for the user during chatting", &r.ChatUserFore,
       &r.ChatUserBack},
      {9, "Char Sysop ", "Color to use for the sysop during the chatting", &r.ChatSysopFore,
       &r.ChatSysopBack},
  };
  ui::Form form;
  form.x1 = 5, form.y1 = 6, form.x2 = 57, form.y2 = 11;
  form.title = "Color Setup";
  form.labelColumn = 8;
  form.valueColumn = 20;
  form.help = ui::HelpStyle::kMenu;
  for (const Chat& c : chats) {
    // The pointers and the row are copied because the callbacks outlive `c`, which ends with each
    // pass of the loop.
    int16_t* fore = c.fore;
    int16_t* back = c.back;
    const int row = c.row;
    ui::FormField f;
    f.label = c.label;
    f.row = row;
    f.help = c.help;
    f.draw = [&screen, fore, back, row] {
      // The masks keep damaged numbers in range: a background of 12 is drawn as 4.
      ui::PutTextAt(screen, 20, row, *fore & 15, *back & 7, "Example Color Text");
    };
    f.edit = [&screen, fore, back, row] {
      screen.GotoXY(20, row);
      ui::PickColour(screen, fore, back, 5, 6, 57, 11);
    };
    form.fields.push_back(std::move(f));
  }
  ui::RunForm(screen, form);
}

}  // namespace veldc::setup
