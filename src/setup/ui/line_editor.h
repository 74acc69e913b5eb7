#pragma once

#include <string>

#include "platform/console/screen.h"

// The editing loop that the text, digit and number editors share.

namespace veldc::ui {

enum class LineKind {
  kText,    // any character; the first one typed replaces the old text
  kDigits,  // 0-9 only; a full field takes no more
};

// Edits *text in place at the cursor position; Esc gives back the text it started
// with. Returns true when it ended with Enter.
bool EditLine(console::Screen& screen, std::string* text, int width, LineKind kind);

// Word moves over blanks (space, tab, line feed, vertical tab, form feed, return).
size_t WordRight(const std::string& text, size_t p);
size_t WordLeft(const std::string& text, size_t p);

}  // namespace veldc::ui
