/*
 * Draws a window of labelled rows, moves a highlight among them and hands Enter to the current
 * field's callback. The form holds no values of its own: they are fetched through the callbacks
 * when drawn, and again after an edit. Each pass of the loop highlights one label, shows its help
 * and waits for one key.
 */
#include "setup/ui/form.h"

#include "setup/ui/colours.h"
#include "setup/ui/window.h"

namespace veldc::ui {
namespace {

using console::IsChar;
using console::IsExtended;
namespace scan = console::scan;

void DrawLabel(console::Screen& screen, const Form& form, const FormField& field,
               ColourPair colours) {
  PutTextAt(screen, form.labelColumn, field.row, colours.fg, colours.bg, field.label);
}

}  // namespace

// A draw callback wins over format. With neither set nothing is written, which suits a field that
// is only an action.
void DrawFieldValue(console::Screen& screen, const Form& form, const FormField& field) {
  if (field.draw) {
    field.draw();
  } else if (field.format) {
    PutTextAt(screen, form.valueColumn, field.row, kValueColours.fg, kValueColours.bg,
              field.format());
  }
}

void RunForm(console::Screen& screen, const Form& form) {
  DrawWindow(screen, kDoubleFrame, form.x1, form.y1, form.x2, form.y2, 1, kWindowColours.fg,
             kWindowColours.bg, form.title);
  if (form.decorate) form.decorate();
  for (const FormField& field : form.fields) {
    DrawLabel(screen, form, field, kLabelColours);
    DrawFieldValue(screen, form, field);
  }
  const size_t count = form.fields.size();
  // Without fields there is nothing to index and the modulo below would divide by zero, so only
  // Esc is awaited.
  if (count == 0) {
    while (!IsChar(screen.ReadKey(), console::kEscape)) {
    }
    return;
  }
  size_t current = 0;
  for (;;) {
    const FormField& field = form.fields[current];
    DrawLabel(screen, form, field, kHighlightColours);
    ShowHelp(screen, form.help, field.help);
    const console::KeyEvent key = screen.ReadKey();
    if (IsChar(key, console::kEscape)) return;
    const bool back = IsExtended(key, scan::kUp) || IsExtended(key, scan::kLeft);
    const bool forward = IsExtended(key, scan::kDown) || IsExtended(key, scan::kRight);
    if (back || forward) {
      DrawLabel(screen, form, field, kLabelColours);
      // The count is added before subtracting because the index is unsigned: with 3 fields, going
      // back from 0 gives (0 + 3 - 1) % 3 = 2.
      current = back ? (current + count - 1) % count : (current + 1) % count;
    } else if (IsChar(key, console::kEnter)) {
      if (form.plainLabelWhileEditing) DrawLabel(screen, form, field, kLabelColours);
      screen.SetTextColour(kValueColours.fg);
      screen.SetBackground(kValueColours.bg);
      // The in-place editors take their position from the cursor, so it must be set before edit
      // runs.
      screen.GotoXY(form.valueColumn, field.row);
      if (field.edit) {
        field.edit();
        // The value as it now stands, in case the edit changed it after its editor (a
        // path upper-cased, the next message type).
        DrawFieldValue(screen, form, field);
      }
      if (screen.InputEnded()) return;
    }
  }
}

}  // namespace veldc::ui
