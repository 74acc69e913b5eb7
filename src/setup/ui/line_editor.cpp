#include "setup/ui/line_editor.h"

#include <algorithm>

#include "setup/ui/colours.h"
#include "shared/caller_text.h"

namespace veldc::ui {
namespace {

using console::IsChar;
using console::KeyEvent;
namespace scan = console::scan;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

class LineEditor {
 public:
  // Members are initialised in the order of their declaration, so shownWidth_ measures text_ after
  // the move has filled it. A negative width counts as 0.
  LineEditor(console::Screen& screen, std::string text, int width, LineKind kind)
      : screen_(screen),
        x0_(screen.CursorX()),
        y0_(screen.CursorY()),
        width_(static_cast<size_t>(std::max(width, 0))),
        kind_(kind),
        text_(std::move(text)),
        shownWidth_(std::max(width_, text_.size())) {}

  // Runs until Enter (true) or Esc (false); text() is then the result.
  bool Run() {
    const std::string original = text_;
    screen_.SetTextColour(kEditingColours.fg);
    screen_.SetBackground(kEditingColours.bg);
    screen_.SetCursorVisible(true);
    Draw();
    bool firstKey = true;
    for (;;) {
      const KeyEvent key = screen_.ReadKey();
      if (IsChar(key, console::kEscape)) {
        text_ = original;
        Finish();
        return false;
      }
      if (IsChar(key, console::kEnter)) {
        Finish();
        return true;
      }
      if (key.extended) {
        Extended(key.code);
      } else if (key.code == console::kBackspace) {
        if (p_ > 0) {
          text_.erase(p_ - 1, 1);
          --p_;
        }
      } else if (key.code != 0) {
        Type(static_cast<char>(key.code), firstKey);
      }
      // Any key ends the first-key state, not just a character: after Left, a typed letter
      // overwrites one place and the rest of the old text stays.
      firstKey = false;
      Draw();
    }
  }

  const std::string& text() const { return text_; }

 private:
  void Extended(uint8_t code) {
    const size_t n = text_.size();
    switch (code) {
      case scan::kLeft:
        if (p_ > 0) --p_;
        break;
      case scan::kRight:
        if (p_ < n) ++p_;
        break;
      case scan::kHome:
        p_ = 0;
        break;
      case scan::kEnd:
        p_ = n;
        break;
      case scan::kIns:
        insert_ = !insert_;
        break;
      case scan::kDel:
        if (p_ < n) text_.erase(p_, 1);
        break;
      case scan::kCtrlEnd:
        // Also valid with the cursor at the end, where it removes nothing.
        text_.erase(p_);
        break;
      case scan::kCtrlHome:
        text_.erase(0, p_);
        p_ = 0;
        break;
      case scan::kCtrlRight:
        p_ = WordRight(text_, p_);
        break;
      case scan::kCtrlLeft:
        p_ = WordLeft(text_, p_);
        break;
      default:
        break;
    }
  }

  void Type(char c, bool firstKey) {
    if (kind_ == LineKind::kDigits) {
      // A full digit field refuses overwriting too: with width 3 and "123", a 9 typed at the start
      // changes nothing until a digit is deleted.
      if (!IsDigit(static_cast<uint8_t>(c)) || text_.size() >= width_) return;
    } else {
      // For text the limit is the cursor's place, not the length, so a full field can still be
      // overwritten: width 3, "abc", x at index 1 gives "axc".
      if (p_ >= width_) return;
      if (firstKey) {
        text_.clear();
        p_ = 0;
      }
    }
    if (insert_ && p_ < text_.size()) {
      if (text_.size() >= width_) return;
      text_.insert(p_, 1, c);
    } else if (p_ < text_.size()) {
      text_[p_] = c;
    } else {
      // Here p_ equals the length, which the checks above have kept below width_, so the text
      // cannot outgrow the field.
      text_.push_back(c);
    }
    ++p_;
  }

  // The working text padded to the width (or to the longest text shown, so that a
  // shortened long text leaves no stale character), the cursor at p.
  void Draw() {
    screen_.GotoXY(x0_, y0_);
    screen_.Write(shared::ControlCharactersShownAs(text_, '?'));
    for (size_t i = text_.size(); i < shownWidth_; ++i) screen_.WriteChar(' ');
    screen_.GotoXY(x0_ + static_cast<int>(p_), y0_);
  }

  // The colours are set first because Draw writes in the current ones, and p_ goes to 0 so that
  // the cursor is left at the start of the field.
  void Finish() {
    screen_.SetTextColour(kValueColours.fg);
    screen_.SetBackground(kValueColours.bg);
    p_ = 0;
    Draw();
    screen_.SetCursorVisible(false);
  }

  console::Screen& screen_;
  const int x0_;
  const int y0_;
  const size_t width_;
  const LineKind kind_;
  std::string text_;
  size_t shownWidth_;
  size_t p_ = 0;
  bool insert_ = false;
};

}  // namespace

size_t WordRight(const std::string& text, size_t p) {
  const size_t n = text.size();
  if (p >= n) return p;
  // In "ab cd" the move from 0 stops at 2, the blank after the word, and the next one at 5, the
  // end.
  ++p;
  while (p < n && IsBlank(text[p])) ++p;
  while (p < n && !IsBlank(text[p])) ++p;
  return p;
}

size_t WordLeft(const std::string& text, size_t p) {
  if (p == 0) return p;
  // Stops on the blank before a word, or at 0: in "ab cd" from 5 to 2, then to 0.
  --p;
  while (p > 0 && IsBlank(text[p])) --p;
  while (p > 0 && !IsBlank(text[p])) --p;
  return p;
}

bool EditLine(console::Screen& screen, std::string* text, int width, LineKind kind) {
  LineEditor editor(screen, *text, width, kind);
  const bool confirmed = editor.Run();
  *text = editor.text();
  return confirmed;
}

}  // namespace veldc::ui
