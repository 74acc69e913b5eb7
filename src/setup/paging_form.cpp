/*
 * Edits the page duration and the paging hours of each weekday in a single form. The fields point
 * straight into the session's record, so an edit changes it at once, while nothing here writes it
 * to disk. Each day is one field holding two times, with its own drawing and editing.
 */
#include "setup/config_forms.h"
#include "setup/text_format.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

void RunPagingForm(SetupSession& session) {
  console::Screen& screen = session.screen;
  shared::SetupRecord& r = session.record;
  ui::Form form;
  form.x1 = 25, form.y1 = 4, form.x2 = 55, form.y2 = 18;
  form.title = "Paging Info";
  form.labelColumn = 27;
  form.valueColumn = 42;
  form.help = ui::HelpStyle::kMenu;
  form.decorate = [&screen] {
    ui::PutTextAt(screen, 42, 8, console::kWhite, console::kBlack, "Start   End");
  };
  ui::FormField duration;
  duration.label = "Page Duration";
  duration.row = 6;
  duration.help = "Number of Beeps should be composed when paging sysop?";
  duration.format = [&r] { return Format("%-4d", r.PageDuration); };
  duration.edit = [&] { ui::EditInt(screen, &r.PageDuration, 4); };
  form.fields.push_back(std::move(duration));

  const char* days[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                         "Thursday", "Friday", "Saturday"};
  for (size_t day = 0; day < 7; ++day) {
    // Sunday is on row 10 and Saturday on row 16, in the order of the PagingStart and PagingEnd
    // arrays.
    const int row = 10 + static_cast<int>(day);
    std::string* start = &r.PagingStart[day];
    std::string* end = &r.PagingEnd[day];
    ui::FormField f;
    f.label = Format("%-13s", days[day]);
    f.row = row;
    f.help =
        Format("Paging Start & End Time for %s (24 hours format, Start=End to disable)", days[day]);
    // A time shortened by Del is shown as stored, over blanks.
    f.draw = [&screen, start, end, row] {
      ui::PutTextAt(screen, 42, row, ui::kValueColours.fg, ui::kValueColours.bg,
                    Format("%-5s", start->c_str()));
      ui::PutTextAt(screen, 49, row, ui::kValueColours.fg, ui::kValueColours.bg,
                    Format("%-5s", end->c_str()));
    };
    // EditTime takes no position and works at the cursor, so the cursor must be moved to the end
    // time's column between the two calls. Both times are always visited, start first.
    f.edit = [&screen, start, end, row] {
      ui::EditTime(screen, start);
      screen.GotoXY(49, row);
      ui::EditTime(screen, end);
    };
    form.fields.push_back(std::move(f));
  }
  ui::RunForm(screen, form);
}

}  // namespace veldc::setup
