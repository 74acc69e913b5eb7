#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/screen.h"
#include "setup/ui/help_line.h"

// A form: a window of labelled values, one per row, edited in place.

namespace veldc::ui {

struct FormField {
  std::string label;
  int row = 0;
  std::string help;
  // The value as shown in cyan on black at the value column ("%-40s" and the like).
  std::function<std::string()> format;
  // Draws the value itself instead (colour samples, two values in one row, flags);
  // used when set.
  std::function<void()> draw;
  // Runs on Enter with the cursor at (value column, row) and cyan on black set: a field
  // editor on the value, or an action.
  std::function<void()> edit;
};

struct Form {
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;  // the window
  std::string title;
  int labelColumn = 1;
  int valueColumn = 1;
  HelpStyle help = HelpStyle::kCentred;
  // Enter writes the current label back in light grey on black before the edit, instead
  // of leaving it highlighted.
  bool plainLabelWhileEditing = false;
  // Draws what else the window shows (column headings), after the window and before
  // the fields.
  std::function<void()> decorate;
  std::vector<FormField> fields;
};

// Draws the form and runs it until Esc (or the end of input). Up/Left and Down/Right
// move between the fields, wrapping around; Enter runs the current field's edit.
void RunForm(console::Screen& screen, const Form& form);

// Writes a field's value as the form shows it.
void DrawFieldValue(console::Screen& screen, const Form& form, const FormField& field);

}  // namespace veldc::ui
