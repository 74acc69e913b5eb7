/*
 * Plays a queue of keys to a Screen and keeps a copy of the screen for each read. Show only counts
 * its calls, so frames come from ReadKey alone.
 */
#include "platform/console/scripted_backend.h"

namespace veldc::console {

// Cuts the text off at the right edge only: the frame's At does not check its coordinates, so x
// and y must lie on the screen.
std::string ScriptedBackend::Frame::Text(int x, int y, int length) const {
  std::string text;
  for (int c = x; c < x + length && c <= Screen::kColumns; ++c) {
    text.push_back(static_cast<char>(At(c, y).character));
  }
  return text;
}

void ScriptedBackend::Add(std::initializer_list<KeyEvent> keys) {
  keys_.insert(keys_.end(), keys);
}

void ScriptedBackend::Type(std::string_view text) {
  for (char c : text) keys_.push_back(CharKey(static_cast<uint8_t>(c)));
}

ScriptedBackend::Frame ScriptedBackend::Capture(const Screen& screen) {
  Frame frame;
  for (int y = 1; y <= Screen::kRows; ++y) {
    for (int x = 1; x <= Screen::kColumns; ++x) {
      frame.cells[(y - 1) * Screen::kColumns + (x - 1)] = screen.At(x, y);
    }
  }
  frame.cursorX = screen.CursorX();
  frame.cursorY = screen.CursorY();
  frame.cursorVisible = screen.CursorVisible();
  return frame;
}

void ScriptedBackend::Show(const Screen&) {
  ++shows_;
}

bool ScriptedBackend::ReadKey(const Screen& screen, KeyEvent* key) {
  // Captured before the queue is checked: two keys and three reads leave three frames.
  frames_.push_back(Capture(screen));
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace veldc::console
