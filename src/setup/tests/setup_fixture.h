#pragma once

// A whole setup run on the scripted screen: VELDF names a fresh directory, the keys
// are queued, and the files are looked at afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/key_event.h"
#include "platform/console/screen.h"
#include "platform/console/scripted_backend.h"
#include "setup/setup_app.h"
#include "shared/setup_record.h"
#include "test_support.h"

namespace veldc::setup::testing {

using console::CharKey;
using console::ExtendedKey;
using console::KeyEvent;

inline const KeyEvent kUp = ExtendedKey(console::scan::kUp);
inline const KeyEvent kDown = ExtendedKey(console::scan::kDown);
inline const KeyEvent kLeft = ExtendedKey(console::scan::kLeft);
inline const KeyEvent kRight = ExtendedKey(console::scan::kRight);
inline const KeyEvent kHome = ExtendedKey(console::scan::kHome);
inline const KeyEvent kEnd = ExtendedKey(console::scan::kEnd);
inline const KeyEvent kIns = ExtendedKey(console::scan::kIns);
inline const KeyEvent kDel = ExtendedKey(console::scan::kDel);
inline const KeyEvent kF10 = ExtendedKey(console::scan::kF10);
inline const KeyEvent kCtrlEnd = ExtendedKey(console::scan::kCtrlEnd);
inline const KeyEvent kEnter = CharKey(console::kEnter);
inline const KeyEvent kEsc = CharKey(console::kEscape);

// Keys in the order the sysop presses them.
class Keys {
 public:
  Keys& operator()(KeyEvent key, int times = 1) {
    for (int i = 0; i < times; ++i) keys_.push_back(key);
    return *this;
  }
  Keys& Type(const std::string& text) {
    for (char c : text) keys_.push_back(CharKey(static_cast<uint8_t>(c)));
    return *this;
  }
  // From a freshly opened menu: Esc opens the Exit menu, then its third item; what
  // will not work (a new setup's area 0, say) is saved anyway.
  Keys& SaveAndExit() { return (*this)(kEsc)(kDown, 2)(kEnter)(CharKey('s')); }
  Keys& ExitWithoutSave() { return (*this)(kEsc)(kDown)(kEnter); }
  const std::vector<KeyEvent>& keys() const { return keys_; }

 private:
  std::vector<KeyEvent> keys_;
};

class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELDF", dir.str().c_str(), 1);
    for (const char* v : {"IM", "FD", "VELDC_DRIVE_C"}) unsetenv(v);
  }
  void TearDown() override { unsetenv("VELDF"); }

  // Runs the setup with the keys; the frames stay in `backend`.
  SetupOutcome Run(const Keys& keys) {
    backend = std::make_unique<console::ScriptedBackend>();
    for (KeyEvent k : keys.keys()) backend->Add(k);
    console::Screen screen(backend.get());
    pauses.clear();
    // Each pause keeps what the box in the middle of the screen said meanwhile.
    SetupOutcome outcome =
        RunSetup(screen, SetupOptions{[this, &screen](int ms) {
                   pauses.push_back({ms, screen.Text(34, 10, 14), screen.Text(32, 11, 19)});
                 }});
    return outcome;
  }
  struct Pause {
    int ms;
    std::string line1;  // (34, 10), 14 columns
    std::string line2;  // (32, 11), 19 columns
  };
  std::vector<Pause> pauses;
  bool PausedWith(const std::string& line2) const {
    for (const Pause& p : pauses)
      if (p.line2.compare(0, line2.size(), line2) == 0) return true;
    return false;
  }
  // The last frame in which `text` stood at (x, y).
  const console::ScriptedBackend::Frame* FrameWith(int x, int y, const std::string& text) const {
    const auto& frames = backend->frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
      if (it->Text(x, y, static_cast<int>(text.size())) == text) return &*it;
    return nullptr;
  }

  shared::SetupRecord SavedRecord() const {
    shared::SetupRecord r;
    EXPECT_EQ(shared::ReadSetupFile(dir / "VDCSETUP.CFG", &r), 0);
    return r;
  }
  void WriteRecord(const shared::SetupRecord& r) const {
    ASSERT_EQ(shared::WriteSetupFile(dir / "VDCSETUP.CFG", r), 0);
  }
  // The directory as the setup names it: VELDF upper-cased.
  std::string SetupDir() const {
    std::string d = dir.str();
    for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return d;
  }

  veldc::testing::TempDir dir;
  std::unique_ptr<console::ScriptedBackend> backend;
};

}  // namespace veldc::setup::testing
