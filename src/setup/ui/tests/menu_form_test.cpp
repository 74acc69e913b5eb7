/*
 * Drives the pull-down menu and the form with scripted keys and judges them by the returned code,
 * the callbacks that ran and the screen at successive key reads. SystemMenu and TestForm each hold
 * a description together with the data its callbacks change. Highlighted and CurrentLabel reduce a
 * frame to the index of the current entry, so a run of keys can be compared as a list of
 * positions. What happens inside a callback that reads no key appears in no frame, so those tests
 * record it themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/ui/form.h"
#include "setup/ui/pull_down.h"
#include "setup/ui/window.h"
#include "ui_test_support.h"

namespace veldc::ui {
namespace {

using namespace test;
namespace c = console;

const uint8_t kHighlight = Attribute(c::kBlue, c::kLightGrey);
const uint8_t kItem = Attribute(c::kCyan, c::kBlack);
const uint8_t kLabel = Attribute(c::kLightGrey, c::kBlack);

// The System menu of the setup, with actions that note what ran.
struct SystemMenu {
  std::vector<std::string> ran;
  PullDownMenu menu;
  SystemMenu() {
    menu.barTitle = "System";
    menu.barColumn = 21;
    menu.x1 = 21, menu.y1 = 2, menu.x2 = 33, menu.y2 = 6;
    menu.itemColumn = 23;
    const char* labels[] = {"Paths    ", "Site Info", "Security "};
    for (int i = 0; i < 3; ++i) {
      std::string label = labels[i];
      // The action captures this, so a copied SystemMenu would still note its runs in the
      // original; the tests build it in place. The label is captured by value because the loop
      // variable is gone by the time the action runs.
      menu.items.push_back({label, 3 + i, "help " + std::to_string(i), [this, label] {
                              ran.push_back(label);
                              return kPullDownStay;
                            }});
    }
  }
};

// Which item each frame shows highlighted (-1: none or several).
int Highlighted(const c::ScriptedBackend::Frame& f) {
  int found = -1;
  for (int i = 0; i < 3; ++i) {
    if (f.At(23, 3 + i).attribute == kHighlight) {
      if (found >= 0) return -1;
      found = i;
    }
  }
  return found;
}

TEST(RunPullDown, ReturnsForLeftRightAndEsc) {
  struct Case {
    std::vector<KeyEvent> keys;
    int result;
  };
  // The closing Left makes the letters' effect visible: an M taken for Right would have returned
  // kPullDownNext first. A script without keys has a result of its own, distinct from Esc.
  const Case cases[] = {
      {{kLeft}, kPullDownPrevious},
      {{kRight}, kPullDownNext},
      {{kEsc}, kPullDownExitMenu},
      {{kDown, kDown, kEsc}, kPullDownExitMenu},
      // Letters that share the cursor keys' codes, and other keys, do nothing.
      {{CharKey('H'), CharKey('P'), CharKey('K'), CharKey('M'), kF10, kHome, kLeft},
       kPullDownPrevious},
      {{}, kPullDownInputEnded},
  };
  for (const Case& k : cases) {
    SystemMenu m;
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    EXPECT_EQ(RunPullDown(s.screen, m.menu), k.result);
    EXPECT_TRUE(m.ran.empty());
  }
}

TEST(RunPullDown, DrawsBarTitleWindowAndItems) {
  SystemMenu m;
  ScriptedScreen s{};
  s.keys.Add({kEsc});
  RunPullDown(s.screen, m.menu);
  const auto& f = s.keys.frames()[0];
  EXPECT_EQ(f.Text(21, 1, 6), "System");
  EXPECT_EQ(f.At(21, 1).attribute, kHighlight);
  EXPECT_EQ(f.At(21, 2), (Cell{201, Attribute(c::kLightCyan, c::kBlack)}));
  EXPECT_EQ(f.At(33, 6).character, 188);
  EXPECT_EQ(f.At(34, 4).attribute, Attribute(c::kDarkGrey, c::kBlack));  // shadow
  EXPECT_EQ(f.Text(23, 4, 9), "Site Info");
  EXPECT_EQ(f.At(23, 4).attribute, kItem);
  EXPECT_EQ(Highlighted(f), 0);
  EXPECT_EQ(f.Text(1, 24, 7), "help 0 ");
  EXPECT_EQ(f.At(1, 24).attribute, Attribute(c::kWhite, c::kBlack));
}

TEST(RunPullDown, UpAndDownWrapAround) {
  SystemMenu m;
  ScriptedScreen s;
  s.keys.Add({kUp, kUp, kDown, kDown, kDown, kEsc});
  RunPullDown(s.screen, m.menu);
  std::vector<int> shown;
  for (const auto& f : s.keys.frames()) shown.push_back(Highlighted(f));
  // The first entry precedes any key. Up wraps from 0 to 2, the second Up gives 1, and three Downs
  // pass 2, wrap to 0 and end on 1.
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 1, 2, 0, 1}));
  EXPECT_EQ(s.keys.frames()[1].Text(1, 24, 6), "help 2");
}

TEST(RunPullDown, EnterDimsTheMenuRunsTheActionAndRestores) {
  SystemMenu m;
  ScriptedScreen s;
  c::ScriptedBackend::Frame during;
  m.menu.items[1].action = [&] {
    during = c::ScriptedBackend::Frame{};
    // The action reads no key, so no frame is taken while it runs and the screen is copied by
    // hand. Coordinates start at 1 and cells are stored row by row: column 21 of row 2 has index
    // 80 + 20 = 100.
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) during.cells[(y - 1) * 80 + x - 1] = s.screen.At(x, y);
    }
    // Row 10 lies below the menu window, so its being blank afterwards shows that more than the
    // window's own area is restored.
    PutTextAt(s.screen, 1, 10, c::kWhite, c::kRed, "a form drawn over the menu");
    return kPullDownStay;
  };
  s.keys.Add({kDown, kEnter, kEsc});
  EXPECT_EQ(RunPullDown(s.screen, m.menu), kPullDownExitMenu);
  // Dimmed: blue frame, items cyan, the chosen one highlighted.
  EXPECT_EQ(during.At(21, 2), (Cell{201, Attribute(c::kBlue, c::kBlack)}));
  EXPECT_EQ(during.At(23, 3).attribute, kItem);
  EXPECT_EQ(during.At(23, 4).attribute, kHighlight);
  // Afterwards rows 1-22 are as before the action, the menu lit again.
  const auto& after = s.keys.frames()[2];
  EXPECT_EQ(after.At(21, 2), (Cell{201, Attribute(c::kLightCyan, c::kBlack)}));
  EXPECT_EQ(after.Text(1, 10, 6), "      ");
  EXPECT_EQ(Highlighted(after), 1);
}

TEST(RunPullDown, ActionsAndOwnKeysCanLeave) {
  SystemMenu m;
  m.menu.dimDuringAction = false;
  m.menu.items[2].action = [] { return 7; };
  int f10 = 0;
  // A result other than kPullDownStay, from onKey or from an action, closes the menu and is
  // returned unchanged. The first F10 stays and the second gives 9. In the second run Up wraps
  // from item 0 to item 2, whose action gives 7.
  m.menu.onKey = [&](KeyEvent key) {
    if (key == kF10) return ++f10 == 2 ? 9 : kPullDownStay;
    return kPullDownStay;
  };
  ScriptedScreen s;
  s.keys.Add({kF10, CharKey('x'), kF10});
  EXPECT_EQ(RunPullDown(s.screen, m.menu), 9);
  s.keys.Add({kUp, kEnter});
  EXPECT_EQ(RunPullDown(s.screen, m.menu), 7);
}

// A form of three text fields whose Enter appends "!" to the value.
struct TestForm {
  std::vector<std::string> values{"one", "two", "three"};
  Form form;
  TestForm() {
    form.x1 = 5, form.y1 = 9, form.x2 = 76, form.y2 = 14;
    form.title = "Test Form";
    form.labelColumn = 7;
    form.valueColumn = 17;
    form.help = HelpStyle::kCentred;
    for (int i = 0; i < 3; ++i) {
      FormField f;
      f.label = "Label " + std::to_string(i);
      f.row = 10 + i;
      f.help = "help " + std::to_string(i);
      // Reads the value afresh on each call, so what an edit has changed appears at the next
      // drawing.
      f.format = [this, i] { return values[i] + "   "; };
      f.edit = [this, i] { values[i] += "!"; };
      form.fields.push_back(f);
    }
  }
};

// Gives -1 for no highlighted label or several, and -2 for a label in neither of the two expected
// colours.
int CurrentLabel(const c::ScriptedBackend::Frame& f) {
  int found = -1;
  for (int i = 0; i < 3; ++i) {
    if (f.At(7, 10 + i).attribute == kHighlight) {
      if (found >= 0) return -1;
      found = i;
    } else if (f.At(7, 10 + i).attribute != kLabel) {
      return -2;
    }
  }
  return found;
}

TEST(RunForm, MovesWithWrapAroundAndIgnoresLetters) {
  struct Case {
    std::vector<KeyEvent> keys;
    std::vector<int> current;  // at every key read
  };
  // Left and Right move like Up and Down: from 0, Up wraps to 2, Left gives 1 and Right gives 2
  // again.
  const Case cases[] = {
      {{kDown, kDown, kDown, kEsc}, {0, 1, 2, 0}},
      {{kUp, kLeft, kRight, kEsc}, {0, 2, 1, 2}},
      {{CharKey('P'), CharKey('H'), CharKey('a'), kHome, kEsc}, {0, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    TestForm t;
    ScriptedScreen s;
    for (KeyEvent key : k.keys) s.keys.Add(key);
    RunForm(s.screen, t.form);
    std::vector<int> current;
    for (const auto& f : s.keys.frames()) current.push_back(CurrentLabel(f));
    EXPECT_EQ(current, k.current);
    EXPECT_EQ(t.values, (std::vector<std::string>{"one", "two", "three"}));
  }
}

TEST(RunForm, DrawsWindowLabelsValuesAndHelp) {
  TestForm t;
  ScriptedScreen s;
  s.keys.Add({kDown, kEsc});
  RunForm(s.screen, t.form);
  const auto& f = s.keys.frames()[1];
  // The title is set against the right edge: 15 characters from column 62 end at 76, the form's
  // x2.
  EXPECT_EQ(f.Text(62, 9, 15), "\xCD\xB5 Test Form \xC6\xBB");
  EXPECT_EQ(f.Text(7, 11, 7), "Label 1");
  EXPECT_EQ(f.Text(17, 12, 5), "three");
  EXPECT_EQ(f.At(17, 12).attribute, kItem);
  // Six characters centred in 80 columns start at (80 - 6) / 2 = 37.
  EXPECT_EQ(f.Text(37, 24, 6), "help 1");
  EXPECT_EQ(f.At(1, 24).attribute, Attribute(c::kBlack, c::kLightGrey));
}

TEST(RunForm, EnterRunsTheEditWithTheCursorOnTheValue) {
  for (bool plain : {false, true}) {
    TestForm t;
    t.form.plainLabelWhileEditing = plain;
    int cursorX = 0, cursorY = 0, attribute = 0, labelAttribute = 0;
    ScriptedScreen s;
    // The form places the cursor and sets the value's colour before it calls edit, so a field
    // editor, which starts at the cursor, can be called from here directly. Field 1 stands in row
    // 10 + 1 = 11.
    t.form.fields[1].edit = [&] {
      cursorX = s.screen.CursorX();
      cursorY = s.screen.CursorY();
      attribute = s.screen.CurrentAttribute();
      labelAttribute = s.screen.At(7, 11).attribute;
      t.values[1] = "changed";
    };
    s.keys.Add({kDown, kEnter, kEsc});
    RunForm(s.screen, t.form);
    EXPECT_EQ(cursorX, 17);
    EXPECT_EQ(cursorY, 11);
    EXPECT_EQ(attribute, kItem);
    EXPECT_EQ(labelAttribute, plain ? kLabel : kHighlight);
    // The value is shown as it stands after the edit, the field still current.
    const auto& after = s.keys.frames()[2];
    EXPECT_EQ(after.Text(17, 11, 7), "changed");
    EXPECT_EQ(CurrentLabel(after), 1);
  }
}

}  // namespace
}  // namespace veldc::ui
