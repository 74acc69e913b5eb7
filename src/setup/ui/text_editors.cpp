/*
 * Runs EditLine on a string for four kinds of field: two edit the caller's string directly, and
 * two turn an integer into text, edit that and parse it back into the variable's range.
 */
#include <limits>
#include <string>

#include "setup/ui/field_editors.h"
#include "setup/ui/line_editor.h"

namespace veldc::ui {
namespace {

// The decimal value of the edited text, 0 for an empty one. The field's width may hold
// more digits than the variable: such a value stops at the variable's largest.
template <typename T>
T ParseNumber(const std::string& text) {
  long long value = 0;
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checking after each digit stops the sum long before a long long could overflow with the 16
    // and 32 bit types used here.
    if (value > std::numeric_limits<T>::max()) {
      // For int16_t, 40000 stops at 32767, while -40000 stops at 32768 and is negated below to
      // -32768, the lowest value.
      value = std::numeric_limits<T>::max() + (negative ? 1LL : 0LL);
      break;
    }
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<T>::min()) value = std::numeric_limits<T>::min();
  if (value > std::numeric_limits<T>::max()) value = std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

template <typename T>
T EditNumber(console::Screen& screen, T* value, int width) {
  std::string text = std::to_string(*value);
  EditLine(screen, &text, width, LineKind::kDigits);
  *value = ParseNumber<T>(text);
  return *value;
}

}  // namespace

int EditText(console::Screen& screen, std::string* text, int width) {
  EditLine(screen, text, width, LineKind::kText);
  return static_cast<int>(text->size());
}

// The digits stay a string and are not parsed, so no integer range limits them here.
int EditDigits(console::Screen& screen, std::string* text, int width) {
  EditLine(screen, text, width, LineKind::kDigits);
  return static_cast<int>(text->size());
}

int16_t EditInt(console::Screen& screen, int16_t* value, int width) {
  return EditNumber(screen, value, width);
}

int32_t EditLong(console::Screen& screen, int32_t* value, int width) {
  return EditNumber(screen, value, width);
}

}  // namespace veldc::ui
