#pragma once

#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/console/console_backend.h"
#include "platform/console/screen.h"

// A backend for the tests: keys come from a list, and what the screen showed when each
// key was read is kept, so that a test can look at every step of a dialogue.

namespace veldc::console {

class ScriptedBackend : public ConsoleBackend {
 public:
  // The screen as it stood when a key was read (or at a Refresh).
  struct Frame {
    std::array<Cell, Screen::kColumns * Screen::kRows> cells{};
    int cursorX = 1;
    int cursorY = 1;
    bool cursorVisible = false;
    Cell At(int x, int y) const { return cells[(y - 1) * Screen::kColumns + (x - 1)]; }
    std::string Text(int x, int y, int length) const;
  };

  ScriptedBackend() = default;
  explicit ScriptedBackend(std::initializer_list<KeyEvent> keys) : keys_(keys) {}

  // Adds keys at the end of the script.
  void Add(KeyEvent key) { keys_.push_back(key); }
  void Add(std::initializer_list<KeyEvent> keys);
  // Adds every byte of the text as an ordinary character.
  void Type(std::string_view text);
  size_t KeysLeft() const { return keys_.size(); }

  void Show(const Screen& screen) override;
  bool ReadKey(const Screen& screen, KeyEvent* key) override;
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }

  // frames()[i] is the screen as the (i + 1)th key was read; a read past the end of the
  // script takes a frame too.
  const std::vector<Frame>& frames() const { return frames_; }
  int shows() const { return shows_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }

 private:
  static Frame Capture(const Screen& screen);
  std::deque<KeyEvent> keys_;
  std::vector<Frame> frames_;
  int shows_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
};

}  // namespace veldc::console
