#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/key_event.h"

// Keys out of the bytes a terminal sends. Besides the sequences that terminfo names,
// the common forms are known: ANSI/xterm cursor and function keys (CSI and SS3, with
// the xterm modifier parameter), the Linux console's F-keys, rxvt's Ctrl keys. Ctrl
// (or Alt) with Left, Right, Home or End gives the Ctrl key of the PC keyboard.
//
// Alternatives for keys that terminals or desktops keep for themselves, as Alt (Esc
// followed by a key within the escape wait): Esc 0 is F10 (Esc 1-9 are F1-F9), Esc b
// and Esc f are Ctrl+Left and Ctrl+Right, Esc < and Esc > Ctrl+Home and Ctrl+End, Esc i
// is Ins. Backspace arrives as 8 whether the terminal sends BS or DEL, Enter as 13
// whether it sends CR or LF. With UTF-8 on, typed characters become CP437.

namespace veldc::console {

// The alternatives in a line short enough for a help line, for screens that name them.
inline constexpr std::string_view kAlternativeKeysHelp =
    "Alt-0 = F10   Alt-B/Alt-F = Ctrl+Left/Right   Alt-</Alt-> = Ctrl+Home/End";

// The key an alternative stands for, typed as Alt (or Esc) and `typed`; false when
// `typed` names none.
bool AlternativeKey(char typed, KeyEvent* key);

// The Ctrl form of Left, Right, Home and End (the others unchanged): what Ctrl or Alt
// with one of them gives, Alt being what desktops take less often.
uint8_t WithCtrl(uint8_t scanCode);

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence (or for the key of an
  // alternative) before it counts as Esc on its own.
  static constexpr int64_t kDefaultEscapeWaitMs = 400;

  explicit KeyDecoder(int64_t escapeWaitMs = kDefaultEscapeWaitMs, bool utf8 = true);

  // A sequence the terminal sends for a key (from terminfo); it wins over the built-in
  // forms. Sequences not starting with Esc, and empty ones, are ignored.
  void AddSequence(std::string_view bytes, KeyEvent key);

  void Feed(std::string_view bytes, int64_t nowMs);
  // Lets a waiting Esc (or a sequence that never ended) go once its wait is over.
  void Expire(int64_t nowMs);
  // Milliseconds until Expire has something to do; -1 when nothing waits.
  int64_t WaitMs(int64_t nowMs) const;

  bool HasKey() const { return !keys_.empty(); }
  KeyEvent NextKey();

 private:
  // Decodes from the front of the buffer; false when the bytes there are the start of
  // a sequence that needs more.
  bool DecodeOne(bool expired);
  bool DecodeEscape(bool expired);
  size_t MatchTable(bool* partial) const;
  void Emit(KeyEvent key) { keys_.push_back(key); }

  struct Sequence {
    std::string bytes;
    KeyEvent key;
  };
  std::vector<Sequence> table_;
  std::string buffer_;
  std::deque<KeyEvent> keys_;
  int64_t escapeWaitMs_;
  bool utf8_;
  int64_t pendingSince_ = -1;
};

}  // namespace veldc::console
